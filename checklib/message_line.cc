#include "checklib/message_line.h"

#include "pcscreen/cp866.h"

namespace checklib {

namespace {

// The escape's marks, U+2039 and U+203A in UTF-8: plain to read, and in the
// Western and Cyrillic Windows code pages, so in any font a browser would
// pick for the rest of the line.
constexpr std::string_view ESCAPE_OPEN = "\xE2\x80\xB9";
constexpr std::string_view ESCAPE_CLOSE = "\xE2\x80\xBA";

void appendEscape(std::string& line, unsigned char byte) {
  constexpr char DIGITS[] = "0123456789ABCDEF";
  line += ESCAPE_OPEN;
  line += DIGITS[byte >> 4];
  line += DIGITS[byte & 0xF];
  line += ESCAPE_CLOSE;
}

// Runs of bytes that are not escaped go through the glyphs' own line
// conversion, so that two lines differ in the escapes alone.
void appendText(std::string& line, std::string_view text, const CharSet& escaped) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!escaped.contains(byte)) continue;
    line += pcscreen::cp866ToUtf8Line(text.substr(run, i - run));
    appendEscape(line, byte);
    run = i + 1;
  }
  line += pcscreen::cp866ToUtf8Line(text.substr(run));
}

}  // namespace

std::string messageLine(std::string_view description, std::string_view comment,
                        const CharSet& escaped) {
  std::string line;
  appendText(line, description, escaped);
  if (!comment.empty()) {
    line += ' ';
    appendText(line, comment, escaped);
  }
  return line;
}

}  // namespace checklib
