#include "pcscreen/text_screen.h"

#include <string>

#include "pcscreen/cp866.h"

namespace pcscreen {

int sgrForeground(unsigned char pcColour) {
  // The PC palette orders the primaries blue, green, red; ANSI orders them
  // red, green, blue.
  static constexpr int ANSI[8] = {30, 34, 32, 36, 31, 35, 33, 37};
  const int base = ANSI[pcColour & 7];
  return (pcColour & 8) ? base + 60 : base;
}

TextScreen::TextScreen(platform::ErrorStream& stream, bool colours)
    : stream_(stream), streaming_(stream.isTerminal()), colours_(colours) {}

void TextScreen::setColour(unsigned char pcColour) {
  if (!streaming_ || !colours_) return;
  coloured_ = true;
  stream_.write("\x1b[" + std::to_string(sgrForeground(pcColour & 15)) + "m");
}

void TextScreen::write(std::string_view cp866) {
  if (!streaming_) {
    model_.put(cp866);
    return;
  }
  std::string out;
  for (char c : cp866) {
    const auto byte = static_cast<unsigned char>(c);
    const std::size_t rowBefore = model_.row();
    const std::size_t columnBefore = model_.column();
    model_.put(byte);
    switch (byte) {
      case '\r':
        out += '\r';
        break;
      case '\n':
        out +=
            "\x1b"
            "D";
        break;
      case '\a':
        out += '\a';
        break;
      case '\b':
        if (columnBefore > 0) out += '\b';
        break;
      default:
        appendGlyphUtf8(out, byte);
        // Keep the terminal's cursor where the 80-column model has it, on
        // terminals of any width.
        if (model_.row() != rowBefore)
          out +=
              "\r\x1b"
              "D";
        break;
    }
  }
  stream_.write(out);
}

void TextScreen::finish() {
  if (streaming_) {
    // A run that showed nothing (a result file was written) sends nothing.
    if (coloured_) stream_.write("\x1b[39m");
  } else {
    stream_.write(model_.transcript());
  }
}

}  // namespace pcscreen
