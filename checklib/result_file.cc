/*
 * Builds the three-line report and takes it apart again with the same prefixes and line end, so a
 * change to one of them changes both directions. Parsing is strictly in order: each takeLine()
 * call shortens one shared view, and after the third line nothing may be left.
 */
#include "checklib/result_file.h"

#include "checklib/parse_integer.h"

namespace checklib {
namespace {

constexpr std::string_view NUMBER = ".Result Number = ";
constexpr std::string_view DESCRIPTION = ".Result Description = ";
constexpr std::string_view COMMENTS = ".Check Comments = ";
constexpr std::string_view LINE_END = "\r\n";

// Takes one CR LF line starting with prefix off the front of bytes.
std::optional<std::string_view> takeLine(std::string_view& bytes, std::string_view prefix) {
  // substr() clamps to the length of bytes, so input shorter than the prefix simply fails to
  // match.
  if (bytes.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::size_t end = bytes.find(LINE_END);
  if (end == std::string_view::npos) return std::nullopt;
  // The matched prefix holds no CR LF, so end is at least prefix.size() and the subtraction cannot
  // wrap; an empty comment gives an empty value.
  const std::string_view value = bytes.substr(prefix.size(), end - prefix.size());
  bytes.remove_prefix(end + LINE_END.size());
  return value;
}

}  // namespace

std::string formatResultFile(std::int32_t number, std::string_view description,
                             std::string_view comment) {
  std::string text(NUMBER);
  text += std::to_string(number);
  text += LINE_END;
  text += DESCRIPTION;
  text += description;
  text += LINE_END;
  text += COMMENTS;
  text += comment;
  text += LINE_END;
  return text;
}

std::optional<ResultFile> parseResultFile(std::string_view bytes) {
  const auto number = takeLine(bytes, NUMBER);
  if (!number) return std::nullopt;
  const auto description = takeLine(bytes, DESCRIPTION);
  if (!description) return std::nullopt;
  const auto comment = takeLine(bytes, COMMENTS);
  if (!comment || !bytes.empty()) return std::nullopt;
  // Decimal only, as the checker writes it: no '$', no spaces, no '+'.
  if (number->empty() || number->find_first_not_of("-0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // The character test lets a misplaced minus through, as in "5-3" or "-" alone; parseInteger()
  // rejects those along with values out of range.
  const auto value = parseInteger(*number);
  if (!value.valid) return std::nullopt;
  return ResultFile{value.value, std::string(*description), std::string(*comment)};
}

}  // namespace checklib
