// The checker run in-process for fuzzing: start-up, the problem's check and
// conclude() on whatever file system the target gives, with a standard error
// that records, a speaker that records and an exit that throws. Then every
// rule a contest system relies on is checked, and any breach aborts, which
// libFuzzer reports as a finding.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace fuzzing {

struct CheckerCall {
  std::string input, output, answer, result;  // the names on the command line
  bool withResult = false;
  bool terminal = false;  // standard error is a terminal
};

struct CheckerOutcome {
  int status = -1;
  std::string screen;                 // what standard error was sent
  std::size_t tones = 0;              // failure beeps
  std::optional<std::string> result;  // the result file's bytes, if it exists
};

// Standard output goes to a pipe that must stay empty; call once at start.
void watchStandardOutput();

// Runs the checker; readResult gives the result file's bytes afterwards.
CheckerOutcome runChecker(platform::FileSystem& files, const CheckerCall& call,
                          const std::function<std::optional<std::string>()>& readResult);

// Aborts on an exit status the verdict table does not allow, a result file
// written when it should not be or missing when it should, a beep without a
// failure, or a byte on standard output.
void requireSoundOutcome(const CheckerCall& call, const CheckerOutcome& outcome);

inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace fuzzing
