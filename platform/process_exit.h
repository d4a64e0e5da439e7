// Ending the process with an exit status.
#pragma once

namespace platform {

class ProcessExit {
 public:
  virtual ~ProcessExit() = default;
  // Ends the process at once with the low 8 bits of status; nothing buffered
  // in the process is written out by this call.
  [[noreturn]] virtual void exit(int status) = 0;
};

}  // namespace platform
