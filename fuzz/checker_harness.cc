#include "fuzz/checker_harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>

#include "checker/integer_check.h"
#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/start_up.h"
#include "tests/support/doubles.h"

namespace fuzzing {
namespace {

int standardOutput[2] = {-1, -1};

}  // namespace

void watchStandardOutput() {
  require(::pipe(standardOutput) == 0);
  ::fcntl(standardOutput[0], F_SETFL, O_NONBLOCK);
  ::dup2(standardOutput[1], STDOUT_FILENO);
}

CheckerOutcome runChecker(platform::FileSystem& files, const CheckerCall& call,
                          const std::function<std::optional<std::string>()>& readResult) {
  testing_support::RecordingErrorStream errorStream(call.terminal);
  testing_support::RecordingSpeaker speaker(errorStream);
  testing_support::ThrowingProcessExit processExit;
  platform::System system{files, errorStream, speaker, processExit};
  const char* argv[] = {"checker",           call.input.c_str(),  call.output.c_str(),
                        call.answer.c_str(), call.result.c_str(), nullptr};

  checklib::startConsole(system);
  checklib::resultFileName.clear();
  CheckerOutcome outcome;
  try {
    checklib::startUp(call.withResult ? 5 : 4, argv);
    checker::checkIntegerAnswer();
  } catch (const testing_support::ProcessExited& exited) {
    outcome.status = exited.status;
  }
  checklib::inputScanner.close();
  checklib::outputScanner.close();
  checklib::answerScanner.close();
  outcome.screen = errorStream.text;
  outcome.tones = speaker.tones.size();
  outcome.result = readResult();
  return outcome;
}

void requireSoundOutcome(const CheckerCall& call, const CheckerOutcome& outcome) {
  const bool failed = outcome.status == 5;
  require(outcome.tones == (failed ? 1u : 0u));
  if (call.withResult && !failed) {
    require(outcome.status == 0);
    require(outcome.result.has_value());
    const std::string& text = *outcome.result;
    require(text.rfind(".Result Number = ", 0) == 0);
    const char number = text[17];
    require((number == '0' || number == '1' || number == '2') && text.substr(18, 2) == "\r\n");
    require(outcome.screen.empty());
  } else {
    require(outcome.status == 0 || outcome.status == 1 || outcome.status == 2 ||
            outcome.status == 5);
    require(!outcome.result.has_value());
    require(!outcome.screen.empty());
  }
  char byte;
  require(::read(standardOutput[0], &byte, 1) < 0);
}

}  // namespace fuzzing
