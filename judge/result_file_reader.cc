/*
 * Reads the three lines by shrinking one view from the front, so the order of the takeLine calls
 * is the order the lines must have.
 */
#include "judge/result_file_reader.h"

#include "checklib/parse_integer.h"

namespace judge {
namespace {

// Takes one CR LF line starting with prefix off the front of bytes.
std::optional<std::string_view> takeLine(std::string_view& bytes, std::string_view prefix) {
  if (bytes.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::size_t end = bytes.find("\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  // The prefix has matched and holds no CR LF, so end is at least prefix.size() and the
  // subtraction cannot wrap.
  const std::string_view value = bytes.substr(prefix.size(), end - prefix.size());
  bytes.remove_prefix(end + 2);
  return value;
}

}  // namespace

std::optional<CheckResult> parseResultFile(std::string_view bytes) {
  const auto number = takeLine(bytes, ".Result Number = ");
  if (!number) return std::nullopt;
  const auto description = takeLine(bytes, ".Result Description = ");
  if (!description) return std::nullopt;
  const auto comment = takeLine(bytes, ".Check Comments = ");
  if (!comment || !bytes.empty()) return std::nullopt;
  // A space or a plus sign is refused here; a misplaced minus, as in 1-2, gets through and is left
  // to parseInteger.
  if (number->empty() || number->find_first_not_of("-0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto value = checklib::parseInteger(*number);
  if (!value.valid) return std::nullopt;
  return CheckResult{value.value, std::string(*description), std::string(*comment)};
}

}  // namespace judge
