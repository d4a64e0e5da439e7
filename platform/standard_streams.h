// Standard input and standard output of an interactive console program.
//
// Standard output is written at once when it is a terminal, a pipe or any
// other device, so that a prompt is seen before the program waits; when it is
// a regular file it is buffered, and written out at the latest by flush().
// A closed pipe is a failed write, never a silent death by SIGPIPE.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_system.h"

namespace platform {

class StandardInput {
 public:
  virtual ~StandardInput() = default;
  // Up to capacity bytes as they arrive; 0 at the end of input, -1 when the
  // read failed (error() tells why).
  virtual std::ptrdiff_t read(char* buffer, std::size_t capacity) = 0;
  virtual bool isTerminal() = 0;
  virtual IoError error() const = 0;
};

class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  // False (with error() set) when bytes that had to go out were refused.
  virtual bool write(std::string_view bytes) = 0;
  // Writes out whatever is buffered.
  virtual bool flush() = 0;
  virtual IoError error() const = 0;
};

}  // namespace platform
