// judge [options] TESTS_DIR -- SOLUTION [ARGS...]: judges a solution on a
// test set on this machine, as a contest system would. See USAGE.
#include <vector>

#include "judge/judge_run.h"
#include "judge/options.h"
#include "kit/version.h"
#include "platform/posix/posix_process_runner.h"
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"

int main(int argc, char** argv) {
  platform::startPosixProcess();
  // Made first, in this thread: it blocks the interrupts that the workers
  // then inherit blocked.
  platform::ProcessRunner& runner = platform::posixProcessRunner();
  platform::StandardOutput& out = platform::posixStandardOutput();
  platform::ErrorStream& err = platform::posixErrorStream();
  const judge::ParsedOptions parsed =
      judge::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.options.version) {
    out.write(std::string("judge (coloured-graph judging kit) ") + kit::VERSION + "\n");
    return out.flush() ? 0 : 2;
  }
  if (parsed.options.help) {
    out.write(judge::USAGE);
    return out.flush() ? 0 : 2;
  }
  if (!parsed.error.empty()) {
    err.write("judge: " + parsed.error + "\n(judge --help tells how to call it)\n");
    return 2;
  }
  return judge::runJudge(parsed.options, runner, out, err);
}
