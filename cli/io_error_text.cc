/*
 * Maps a file system error to a fixed phrase through one stateless switch, for a caller to put
 * into its message.
 */
#include "cli/io_error_text.h"

namespace cli {

std::string ioErrorText(platform::IoError error) {
  switch (error) {
    case platform::IoError::notFound:
      return "no such file";
    case platform::IoError::tooManyOpen:
      return "too many open files";
    case platform::IoError::accessDenied:
      return "permission denied, or not a file (a folder)";
    case platform::IoError::noSpace:
      return "no space left";
    case platform::IoError::readOnlyMedium:
      return "a read-only file system";
    case platform::IoError::writeFault:
      return "a write error";
    case platform::IoError::readFault:
      return "a read error";
    case platform::IoError::outOfMemory:
      return "out of memory";
    // Both fall to the general phrase below, as would a value without a case; having no default
    // label lets compilers warn of one.
    case platform::IoError::none:
    case platform::IoError::other:
      break;
  }
  return "the system refused it";
}

}  // namespace cli
