// ContestProtocol: how a contest system hands a checker its files and takes
// back the outcome. The check itself (the scanners, the integer syntax, the
// verdicts) is the same under every protocol; only this differs:
//
// - native: checker <input> <output> <answer> [<result>]; the verdict is the
//   exit status and a coloured line on standard error, or a three-line result
//   file (exit status 0) when one is named.
// - ICPC output validator (DOMjudge, Kattis, problemtools):
//   checker <input> <answer> <feedback dir> [flags...] < output; exit 42
//   accepted, 43 rejected, the verdict as one UTF-8 line in
//   <feedback dir>/judgemessage.txt. A failure of the check is exit 1, its
//   reason on standard error and in judgeerror.txt.
// - CMS: checker <input> <correct output> <contestant output>; the score
//   (1.0 or 0.0) alone on standard output, the verdict as one UTF-8 line on
//   standard error, exit 0; a failure of the check exits 1.
//
// A checker picks its protocol once, in its start-up; conclude() hands every
// outcome to it.
#pragma once

#include <string>
#include <string_view>

#include "checklib/verdict.h"

namespace checklib {

class ContestProtocol {
 public:
  virtual ~ContestProtocol() = default;
  // Checks the command line and opens the three scanners; a wrong command
  // line ends the run as a failure with the protocol's usage message.
  virtual void startUp(int argc, const char* const* argv) = 0;
  // Reports the outcome the protocol's way and ends the process.
  [[noreturn]] virtual void deliver(Outcome& outcome) = 0;
};

ContestProtocol& nativeProtocol();
ContestProtocol& icpcProtocol();
ContestProtocol& cmsProtocol();

// The protocol of this run: the one the start-up was given, native before.
ContestProtocol& activeProtocol();

// Makes protocol the run's and runs its start-up on main's arguments.
void startUp(ContestProtocol& protocol, int argc, const char* const* argv);

// The usage failure: conclude(5) with the usage header and the program's
// file name followed by pattern.
[[noreturn]] void concludeWithUsage(const char* const* argv, int argc, std::string_view pattern);

// The verdict as one UTF-8 line without its line end: the description, then
// a space and the comment when there is one. Control bytes from a
// contestant's file show as their glyphs.
std::string verdictLine(const Outcome& outcome);

}  // namespace checklib
