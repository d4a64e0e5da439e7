/*
 * Reads the token once from left to right with a single index: spaces, a sign, then either the
 * hexadecimal or the decimal branch. Every rejection returns a default ParsedInteger, so nothing
 * is reported here and the caller words the message.
 */
#include "checklib/parse_integer.h"

namespace checklib {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

ParsedInteger parseInteger(std::string_view token) {
  std::size_t at = 0;
  while (at < token.size() && token[at] == ' ') ++at;
  bool negative = false;
  if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
    negative = token[at] == '-';
    ++at;
  }
  if (at < token.size() && token[at] == '$') {
    ++at;
    if (at == token.size()) return {};
    std::uint32_t pattern = 0;
    // Counted from the first non-zero digit: $00000000FF counts 2 and passes, $100000000 counts 9
    // and fails.
    int significant = 0;
    for (; at < token.size(); ++at) {
      const int digit = hexDigit(token[at]);
      if (digit < 0) return {};
      if (significant > 0 || digit != 0) ++significant;
      if (significant > 8) return {};
      pattern = pattern << 4 | static_cast<std::uint32_t>(digit);
    }
    if (negative) pattern = 0u - pattern;
    return {static_cast<std::int32_t>(pattern), true};
  }
  if (at == token.size()) return {};
  // Magnitudes past 2^31 cannot be valid; stop counting there but keep
  // checking that every character is a digit.
  constexpr std::uint64_t LIMIT = std::uint64_t{1} << 31;
  std::uint64_t magnitude = 0;
  for (; at < token.size(); ++at) {
    const char c = token[at];
    if (c < '0' || c > '9') return {};
    // The last step starts from at most 2^31, so magnitude stays under 2.2e10 and cannot wrap,
    // however long the token.
    if (magnitude <= LIMIT) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Only a negative value may reach 2^31: -2147483648 passes, 2147483648 does not.
  if (magnitude > (negative ? LIMIT : LIMIT - 1)) return {};
  const auto value = static_cast<std::int64_t>(magnitude);
  return {static_cast<std::int32_t>(negative ? -value : value), true};
}

}  // namespace checklib
