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
// outcome to deliver(), which takes the steps every protocol shares (a
// failure reported as a failure, a report that cannot be made turned into
// one, nothing written over a file the checker reads, the scanners closed,
// the process ended) and asks the protocol only for what differs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checklib/short_string.h"
#include "checklib/verdict.h"

namespace checklib {

class ContestProtocol {
 public:
  virtual ~ContestProtocol() = default;
  // Checks the command line and opens the three scanners; a wrong command
  // line ends the run as a failure with the protocol's usage message.
  virtual void startUp(int argc, const char* const* argv) = 0;

  // The files report() would create or empty, so that none the checker
  // reads is written over.
  virtual std::vector<std::string> filesReportedTo() const = 0;
  // Hands over a verdict that is not a failure; false when that could not be
  // done whole (a file or stream refused, or missing).
  virtual bool report(const Outcome& outcome) = 0;
  // The comment of the failure that a report which cannot be made becomes.
  virtual ShortString refusalComment() const = 0;
  // Tells of a failure of the check itself.
  virtual void reportFailure(const Outcome& outcome) = 0;
  // The exit status once a verdict is reported, and after a failure.
  virtual int verdictStatus(const Outcome& outcome) const = 0;
  virtual int failureStatus() const = 0;
};

ContestProtocol& nativeProtocol();
ContestProtocol& icpcProtocol();
ContestProtocol& cmsProtocol();

// The protocol of this run: the one the start-up was given, native before.
ContestProtocol& activeProtocol();

// Makes protocol the run's and runs its start-up on main's arguments.
void startUp(ContestProtocol& protocol, int argc, const char* const* argv);

// Reports the settled outcome through the protocol and ends the process.
[[noreturn]] void deliver(ContestProtocol& protocol, Outcome& outcome);

// Whether the path reaches one of the files the scanners read, under any
// name: writing there would destroy the test, the output or the answer.
bool isReadByChecker(std::string_view path);

// Creates the file and writes text whole; false when any step failed.
bool writeWholeFile(const std::string& path, std::string_view text);

// The usage failure: conclude(5) with the usage header and the program's
// file name followed by pattern.
[[noreturn]] void concludeWithUsage(const char* const* argv, int argc, std::string_view pattern);

// The verdict as one UTF-8 line without its line end, as ICPC's
// judgemessage.txt holds it (checklib/message_line.h): the description, then
// a space and the comment when there is one. Control bytes from a
// contestant's file show as their glyphs, NUL and FF, which would show as
// blanks, as their codes (‹00›, ‹FF›).
std::string verdictLine(const Outcome& outcome);

}  // namespace checklib
