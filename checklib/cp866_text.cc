#include "checklib/cp866_text.h"

#include "pcscreen/cp866.h"
#include "text/utf8.h"

namespace checklib {

namespace {

// The code point of the whole UTF-8 character of length bytes at text[at].
char32_t codePoint(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3Fu);
  return c;
}

// The byte whose glyph is c among the code page's upper half, or '?'. The
// lower half's glyphs (the smileys, the arrows) stand for control bytes,
// which a comment should not hold.
char cp866Byte(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (unsigned byte = 0x80; byte < 0x100; ++byte) {
    if (pcscreen::CP866_GLYPHS[byte] == c) return static_cast<char>(byte);
  }
  return '?';
}

}  // namespace

ShortString cp866FromUtf8(std::string_view utf8) {
  ShortString text;
  for (std::size_t i = 0; i < utf8.size() && text.size() < ShortString::CAPACITY;) {
    const std::size_t length = text::utf8CharacterAt(utf8, i);
    if (length > 0) {
      text += cp866Byte(codePoint(utf8, i, length));
      i += length;
      continue;
    }
    // A C1 control (C2 80 to C2 9F) is one character, though not one to show.
    const bool c1 = utf8[i] == '\xC2' && i + 1 < utf8.size() &&
                    (static_cast<unsigned char>(utf8[i + 1]) & 0xE0) == 0x80;
    text += '?';
    i += c1 ? 2 : 1;
  }
  return text;
}

}  // namespace checklib
