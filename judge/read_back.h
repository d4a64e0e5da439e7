// How the judge reads a file it did not write itself: what a run left (its
// standard error, its output, a checker's or validator's words) or a test.
#pragma once

#include <cstddef>
#include <string>

#include "platform/judge_machine.h"

namespace judge {

// At most limit bytes of the file, and nothing when it is anything but a
// regular file, since a run could have put a link to the answer in its
// place.
std::string readBack(platform::JudgeMachine& machine, const std::string& path, std::size_t limit);

}  // namespace judge
