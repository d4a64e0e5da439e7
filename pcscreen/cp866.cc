/*
 * Converts CP866 to UTF-8 one byte at a time, with both text functions going through
 * appendGlyphUtf8.
 */
#include "pcscreen/cp866.h"

namespace pcscreen {

void appendGlyphUtf8(std::string& out, unsigned char byte) {
  const char32_t c = CP866_GLYPHS[byte];
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Byte 0x80 has glyph U+0410, which becomes D0 90.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Three bytes are enough, as no glyph in the table is past U+FFFF: byte 0xB0, U+2591, becomes
    // E2 96 91.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp866ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) appendGlyphUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string cp866ToUtf8Line(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    const bool breaksTheLine = c == '\r' || c == '\n' || c == '\t';
    appendGlyphUtf8(out, breaksTheLine ? ' ' : static_cast<unsigned char>(c));
  }
  return out;
}

}  // namespace pcscreen
