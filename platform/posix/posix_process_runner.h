// The POSIX process runner. Made on the first call, which must come from the
// main thread before any other thread starts: it makes this process a child
// subreaper, installs the interrupt handlers and blocks the interrupts in the
// calling thread, so that threads made later inherit the mask and only a
// runner's wait lets them in; and it makes room for the descriptors of the
// boxes that threads will open side by side.
#pragma once

#include "platform/child_process.h"

namespace platform {

ProcessRunner& posixProcessRunner();

}  // namespace platform
