// errno turned into what the kit says of it: the kit's IoError, or the
// system's words for a message. The one place where either happens.
#pragma once

#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace platform {

IoError ioErrorFromErrno(int error, bool writing);

// The system's text for an errno. Inline, so that the runner's library,
// which links no POSIX file system, has it too. It allocates: never called
// between a fork or clone and an exec.
inline std::string errnoText(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace platform
