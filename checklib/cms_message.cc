#include "checklib/cms_message.h"

#include "checklib/message_line.h"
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

// The invisible bytes, and every byte whose glyph CMS misreads. CR, LF and
// TAB, which the line turns into spaces, have glyphs CMS takes.
constexpr CharSet cmsEscaped() {
  CharSet escaped = INVISIBLE_BYTES;
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (cmsMisreads(pcscreen::CP866_GLYPHS[byte])) escaped.add(static_cast<unsigned char>(byte));
  }
  return escaped;
}

constexpr CharSet CMS_ESCAPED = cmsEscaped();

}  // namespace

std::string cmsMessageLine(std::string_view description, std::string_view comment) {
  return messageLine(description, comment, CMS_ESCAPED);
}

}  // namespace checklib
