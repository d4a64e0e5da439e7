// The POSIX implementations of the platform interfaces, one per file in this
// folder; posixSystem() (platform/system.h) bundles them.
#pragma once

#include "platform/system.h"

namespace platform {

FileSystem& posixFileSystem();
ErrorStream& posixErrorStream();
Speaker& posixSpeaker();
ProcessExit& posixProcessExit();

}  // namespace platform
