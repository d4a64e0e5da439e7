// The process's standard error, where the stand-in for the PC text screen
// shows itself. Standard output is never used for the screen.
#pragma once

#include <string_view>

namespace platform {

class ErrorStream {
 public:
  virtual ~ErrorStream() = default;
  // True when standard error is a terminal that understands escape codes.
  virtual bool isTerminal() = 0;
  // False when standard error was closed when the process started, so that
  // nothing written reaches anyone.
  virtual bool isOpen() = 0;
  // Writes every byte (retrying after interruptions); failures are ignored,
  // since there is nowhere left to report them.
  virtual void write(std::string_view bytes) = 0;
};

}  // namespace platform
