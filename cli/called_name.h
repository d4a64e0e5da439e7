// The name a program was called by, for its messages: an installed
// cgkit-judge, a symbolic link of another name, or the build tree's judge
// each speak of themselves as the user typed them.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// What follows the last '/' or '\' of argv[0]; builtName when argv[0] is
// missing or names no file (empty, or ending in a separator).
std::string calledName(int argc, const char* const* argv, std::string_view builtName);

}  // namespace cli
