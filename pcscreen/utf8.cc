/*
 * Gives the byte length of the UTF-8 character at a position, judged from its lead byte and the
 * bytes after it, or 0 as refusal.
 */
#include "pcscreen/utf8.h"

namespace pcscreen {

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
  // C2 80 to C2 9F encode control characters: C2 9B gives 0, C2 A0 gives 2.
  if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) return 0;
  return length;
}

}  // namespace pcscreen
