// The program a run starts, found and looked at before anything is forked:
// resolving a bare name on PATH, and telling why a file cannot be executed.
#pragma once

#include <string>

namespace platform {

// The program as exec would find it: a path as given, or a bare name looked
// up on PATH. Empty when there is no executable file, with error set to the
// errno exec would give.
std::string resolveProgram(const std::string& program, int& error);

}  // namespace platform
