#include "checklib/cms_message.h"

#include "pcscreen/cp866.h"

namespace checklib {

namespace {

// What no CMS shows as it stands. Current CMS rejects the whole message on a
// control character or one from U+007F to U+00BF. CMS 1.5 shows "N/A" for a
// message whose '%' starts a format directive; current CMS doubles each '%'
// before the same formatting, so "%%" would show as two there: no spelling of
// '%' shows as one in both.
constexpr bool cmsMisreads(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0xBF) || c == '%';
}

// The escape's marks, U+2039 and U+203A in UTF-8: above the refused range,
// plain to read, and in the Western and Cyrillic Windows code pages, so in
// any font a browser would pick for the rest of the line.
constexpr std::string_view ESCAPE_OPEN = "\xE2\x80\xB9";
constexpr std::string_view ESCAPE_CLOSE = "\xE2\x80\xBA";

void appendEscape(std::string& line, unsigned char byte) {
  constexpr char DIGITS[] = "0123456789ABCDEF";
  line += ESCAPE_OPEN;
  line += DIGITS[byte >> 4];
  line += DIGITS[byte & 0xF];
  line += ESCAPE_CLOSE;
}

// Runs of bytes CMS takes go through the native line's own conversion, so
// the two lines differ in the escapes alone. CR, LF and TAB, which that
// conversion turns into spaces, have glyphs CMS takes, and stay in the runs.
void appendCmsText(std::string& line, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!cmsMisreads(pcscreen::CP866_GLYPHS[byte])) continue;
    line += pcscreen::cp866ToUtf8Line(text.substr(run, i - run));
    appendEscape(line, byte);
    run = i + 1;
  }
  line += pcscreen::cp866ToUtf8Line(text.substr(run));
}

}  // namespace

std::string cmsMessageLine(std::string_view description, std::string_view comment) {
  std::string line;
  appendCmsText(line, description);
  if (!comment.empty()) {
    line += ' ';
    appendCmsText(line, comment);
  }
  return line;
}

}  // namespace checklib
