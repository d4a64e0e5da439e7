// The problem's own check: the answer is one integer, and a contestant's
// output is accepted when its first token is the same integer and nothing
// but blanks follows it. The contestant's number is read first, so a
// malformed output is reported even when the answer file is bad too.
#pragma once

namespace checker {

// Runs after the library's start-up; ends the process through conclude().
[[noreturn]] void checkIntegerAnswer();

}  // namespace checker
