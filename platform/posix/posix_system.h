// The POSIX implementations of the platform interfaces, one per file in this
// folder, and posixSystem(), which bundles those a checker uses. Only the
// programs reach for them; the libraries take what they are given.
#pragma once

#include "platform/standard_streams.h"
#include "platform/system.h"

namespace platform {

// The services of the machine the program runs on.
System& posixSystem();

StandardInput& posixStandardInput();
StandardOutput& posixStandardOutput();

// The interrupt keys (Ctrl-C, and Ctrl-\ for Ctrl-Break) end the program
// silently with this status, after writing out the standard output's buffer.
void endOnInterrupt(int status);

FileSystem& posixFileSystem();
ErrorStream& posixErrorStream();
Speaker& posixSpeaker();
ProcessExit& posixProcessExit();
Environment& posixEnvironment();

}  // namespace platform
