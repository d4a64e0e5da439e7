// What the sandbox does, told as it does it: every namespace, mount and
// cgroup step of a run, a line each on the judge's standard error, when the
// environment variable CGKIT_TRACE is set and not empty. A box that will
// not start or a run that puzzles is then read from the log, not from a
// debugger.
//
// Each line is "cgkit trace: ", the part that acts ("box 3", "box 3
// keeper", "cgroup"), and the step, written whole with one system call, so
// that the lines of runs side by side do not mix.
#pragma once

#include <cstddef>
#include <string_view>

namespace sandbox {

// Whether CGKIT_TRACE asks for the trace; read once.
bool tracing();

// Writes one line (its end added). It allocates: the judge's side only.
void trace(std::string_view line);

// For a process that may not allocate (a box's keeper, a program before
// its exec): writes the parts of one line, its end added, to fd, with one
// writev(2). Nothing when fd is -1.
void traceParts(int fd, const char* const parts[], std::size_t count);

// The decimal digits of a number into text, which holds at least 24 bytes,
// with no allocation: what traceParts() is given for a number.
const char* decimal(long long number, char* text);

}  // namespace sandbox
