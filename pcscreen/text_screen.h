// The stand-in for the PC colour text screen, shown on standard error.
//
// The mode is chosen once, when the screen is made:
// - standard error is a terminal: every write is streamed at once. A colour
//   sets the foreground only (SGR), LF is sent as ESC D so that it moves down
//   in the same column, CR, BEL and BS go as themselves, and every other byte
//   goes as the UTF-8 of its glyph, so that no byte of a file being checked
//   can reach the terminal as a control sequence. finish() restores the
//   default foreground if a colour was set. Without colours (the user asked
//   for none: platform/no_colour.h) the same bytes go out but for the SGR
//   sequences.
// - otherwise (a log, a pipe, a contest system): nothing is sent until
//   finish(), which writes the screen model's transcript, without colours.
#pragma once

#include <string_view>

#include "pcscreen/screen_model.h"
#include "platform/error_stream.h"

namespace pcscreen {

// The PC palette's colours, by number.
enum PcColour : unsigned char {
  COLOUR_LIGHT_GREY = 7,
  COLOUR_LIGHT_GREEN = 10,
  COLOUR_LIGHT_CYAN = 11,
  COLOUR_LIGHT_RED = 12,
  COLOUR_YELLOW = 14,
};

// The SGR foreground code of a PC colour (0 to 15) on a 16-colour terminal.
int sgrForeground(unsigned char pcColour);

class TextScreen {
 public:
  explicit TextScreen(platform::ErrorStream& stream, bool colours = true);

  bool streaming() const { return streaming_; }
  void setColour(unsigned char pcColour);
  void write(std::string_view cp866);
  // Called once as the process ends.
  void finish();

 private:
  platform::ErrorStream& stream_;
  bool streaming_;
  bool colours_;
  bool coloured_ = false;
  ScreenModel model_;
};

}  // namespace pcscreen
