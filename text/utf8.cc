#include "text/utf8.h"

namespace text {

std::size_t utf8CharacterAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return 1;
  const std::size_t length = byte >= 0xF5   ? 0
                             : byte >= 0xF0 ? 4
                             : byte >= 0xE0 ? 3
                             : byte >= 0xC2 ? 2
                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  // The second byte's range is narrower after some leads: C2 would be a C1
  // control below A0, E0 and F0 an overlong form, ED a surrogate (U+D800 to
  // U+DFFF), F4 a code point past U+10FFFF. None is a character.
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if ((byte == 0xC2 && second < 0xA0) || (byte == 0xE0 && second < 0xA0) ||
      (byte == 0xED && second >= 0xA0) || (byte == 0xF0 && second < 0x90) ||
      (byte == 0xF4 && second >= 0x90)) {
    return 0;
  }
  return length;
}

}  // namespace text
