// judge [options] TESTS_DIR -- SOLUTION [ARGS...]: judges a solution on a
// test set on this machine, as a contest system would; judge [options]
// --package DIR: judges a problem package's own submissions. See
// judge/options.cc for the whole command line.
#include <vector>

#include "cli/called_name.h"
#include "cli/standard_answers.h"
#include "judge/judge_run.h"
#include "judge/options.h"
#include "judge/package.h"
#include "judge/package_run.h"
#include "judge/solution_environment.h"
#include "platform/child_process.h"
#include "platform/no_colour.h"
#include "platform/posix/posix_judge_machine.h"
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
  const std::string name = cli::calledName(argc, argv, "judge");
  judge::ParsedOptions parsed =
      judge::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.options.version) return cli::answer(out, err, name, cli::versionText(name));
  if (parsed.options.help)
    return cli::answer(out, err, name, std::string(judge::SYNOPSIS) + "\n" + judge::DESCRIPTION);
  // A package folder in place of the tests folder, with no solution, is
  // judged as --package would.
  if (parsed.packageCandidate &&
      judge::isProblemPackage(platform::posixJudgeMachine(), parsed.options.testsFolder)) {
    parsed.options.package = parsed.options.testsFolder;
    parsed.options.testsFolder.clear();
    parsed.error = judge::packageError(parsed.options);
  }
  if (parsed.error.empty()) {
    judge::resolveEnvironmentEntries(parsed.options.environment, platform::posixEnvironment(),
                                     parsed.error);
  }
  if (!parsed.error.empty()) return cli::usageError(err, name, parsed.error, judge::SYNOPSIS);
  parsed.options.programName = name;
  parsed.options.colour = platform::standardOutputIsTerminal() &&
                          !platform::noColourWanted(platform::posixEnvironment());
  if (!parsed.options.package.empty())
    return judge::runPackageJudge(parsed.options, platform::posixJudgeMachine(), runner, out, err);
  return judge::runJudge(parsed.options, platform::posixJudgeMachine(), runner, out, err);
}
