// judge [options] TESTS_DIR -- SOLUTION [ARGS...]: judges a solution on a
// test set on this machine, as a contest system would; judge [options]
// --package DIR: judges a problem package's own submissions. See USAGE.
#include <vector>

#include "judge/judge_run.h"
#include "judge/options.h"
#include "judge/package.h"
#include "judge/package_run.h"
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
  judge::ParsedOptions parsed =
      judge::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.options.version) {
    out.write(std::string("judge (coloured-graph judging kit) ") + kit::VERSION + "\n");
    return out.flush() ? 0 : 2;
  }
  if (parsed.options.help) {
    out.write(judge::USAGE);
    return out.flush() ? 0 : 2;
  }
  // A package folder in place of the tests folder, with no solution, is
  // judged as --package would.
  if (parsed.packageCandidate && judge::isProblemPackage(parsed.options.testsFolder)) {
    parsed.options.package = parsed.options.testsFolder;
    parsed.options.testsFolder.clear();
    parsed.error = judge::packageError(parsed.options);
  }
  if (!parsed.error.empty()) {
    err.write("judge: " + parsed.error + "\n(judge --help tells how to call it)\n");
    return 2;
  }
  if (!parsed.options.package.empty())
    return judge::runPackageJudge(parsed.options, runner, out, err);
  return judge::runJudge(parsed.options, runner, out, err);
}
