/*
 * Turns a failed platform operation into a numbered report and ends the process with it:
 * runtimeErrorNumber() maps the IoError, and stopWithRuntimeError() prints the formatted number
 * and location before exiting with that number.
 */
#include "testgen/runtime_error.h"

#include <cstdio>
#include <cstdlib>

namespace testgen {

int runtimeErrorNumber(platform::IoError error) {
  switch (error) {
    case platform::IoError::notFound:
      return RTE_PATH_NOT_FOUND;
    case platform::IoError::tooManyOpen:
      return RTE_TOO_MANY_OPEN_FILES;
    case platform::IoError::accessDenied:
      return RTE_ACCESS_DENIED;
    case platform::IoError::noSpace:
      return RTE_DISK_WRITE;
    case platform::IoError::readOnlyMedium:
      return RTE_WRITE_PROTECTED;
    case platform::IoError::writeFault:
      return RTE_WRITE_FAULT;
    case platform::IoError::readFault:
      return RTE_READ_FAULT;
    // These values have no number of their own and share 162; naming them instead of using a
    // default lets the compiler warn about a new IoError.
    case platform::IoError::none:
    case platform::IoError::outOfMemory:
    case platform::IoError::other:
      break;
  }
  return RTE_HARDWARE_FAILURE;
}

std::string formatRuntimeError(int number, CodeLocation location) {
  char text[64];
  // The mask gives the modulo: 106 prints as 106, 256 as 000.
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number & 0xFF,
                location.segment, location.offset);
  return text;
}

void stopWithRuntimeError(platform::StandardOutput& out, platform::ProcessExit& exit, int number,
                          CodeLocation location) {
  // Nothing is left to report a failure of these two writes to.
  out.flush();
  out.write(formatRuntimeError(number, location));
  out.flush();
  exit.exit(number);
  std::abort();  // unreachable: a virtual call loses the attribute
}

}  // namespace testgen
