// What the judge says of a program of the jury's (a build, a validator, a
// compiler) that did not end well: how it ended, and its output made safe
// to show.
#pragma once

#include <string>

#include "platform/child_process.h"

namespace judge {

// "exit status 3", "over its time limit"...: how the run ended, for a
// message.
std::string howItEnded(const platform::ChildOutcome& outcome);

// Many lines of another program's output, each made as safe as a row's
// comment, each ended by a line end.
std::string shownText(const std::string& text);

}  // namespace judge
