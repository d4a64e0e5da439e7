// The checker run in-process for fuzzing: start-up, the problem's check and
// conclude() on whatever file system the target gives, with a standard error
// that records, a speaker that records and an exit that throws. Then every
// rule a contest system relies on is checked, and any breach aborts, which
// libFuzzer reports as a finding.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "fuzz/require.h"
#include "platform/file_system.h"
#include "tests/support/doubles.h"

namespace fuzzing {

enum class Protocol { native, icpc, cms };

struct CheckerCall {
  // The names on the command line. Under ICPC the output comes on standard
  // input and result names the feedback folder; CMS takes no result.
  std::string input, output, answer, result;
  bool withResult = false;  // native: a result file is named
  bool terminal = false;    // standard error is a terminal
  Protocol protocol = Protocol::native;
};

struct CheckerOutcome {
  int status = -1;
  std::string screen;                      // what standard error was sent
  std::size_t tones = 0;                   // failure beeps
  std::optional<std::string> result;       // the report's bytes, if it exists
  std::optional<std::string> failureNote;  // ICPC's judgeerror.txt, if it exists
};

// Standard output goes to a pipe that must stay empty; call once at start.
void watchStandardOutput();

// Runs the checker under the call's protocol; readFile gives a file's bytes
// afterwards (none when it does not exist).
CheckerOutcome runChecker(
    platform::FileSystem& files, const CheckerCall& call,
    const std::function<std::optional<std::string>(const std::string&)>& readFile);

// The bytes the in-memory file system holds under name, none when it holds
// no such file: the readFile of a run on the doubles.
std::optional<std::string> memoryFile(const testing_support::MemoryFileSystem& files,
                                      const std::string& name);

// Aborts on an exit status the protocol does not allow, a report written when
// it should not be or missing when it should, a beep outside a native
// failure, a CMS message CMS would refuse, or a byte on the real standard
// output.
void requireSoundOutcome(const CheckerCall& call, const CheckerOutcome& outcome);

// The verdict an outcome stands for: 0 accepted, 1 rejected, 5 the check
// failed, so that the protocols can be held to agree.
int verdictClass(const CheckerCall& call, const CheckerOutcome& outcome);

}  // namespace fuzzing
