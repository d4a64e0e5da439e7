// errno turned into the kit's IoError: the one place where that happens.
#pragma once

#include "platform/file_system.h"

namespace platform {

IoError ioErrorFromErrno(int error, bool writing);

}  // namespace platform
