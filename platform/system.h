// The operating-system services a checker uses, bundled so that a program
// hands the library the machine's own (platform/posix/posix_system.h) and a
// test hands it doubles.
#pragma once

#include "platform/environment.h"
#include "platform/error_stream.h"
#include "platform/file_system.h"
#include "platform/process_exit.h"
#include "platform/speaker.h"

namespace platform {

struct System {
  FileSystem& files;
  ErrorStream& errorStream;
  Speaker& speaker;
  ProcessExit& processExit;
  // Read for NO_COLOR alone (platform/no_colour.h).
  const Environment& environment;
};

}  // namespace platform
