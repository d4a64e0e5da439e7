// The operating-system services a program of the kit uses, bundled so that a
// program takes the POSIX set and a test takes its doubles.
#pragma once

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
};

// The services of the machine the program runs on.
System& posixSystem();

}  // namespace platform
