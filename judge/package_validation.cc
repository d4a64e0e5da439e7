/*
 * Runs the jury's validators over the package's tests and adds a row for each check that fails.
 * One Checking does one pass: for each valid test the input validators and then the output
 * validator on its answer, and after those the invalid inputs. A run works in a numbered folder of
 * its own, and what it said is read back before that folder is removed. A failed check lets the
 * pass go on; an interrupted run ends it at once, with the rows found so far left in the caller's
 * vector.
 */
#include "judge/package_validation.h"

#include <algorithm>

#include "judge/limit_number.h"
#include "judge/read_back.h"
#include "judge/report.h"
#include "platform/work_files.h"

namespace judge {
namespace {

using platform::ChildOutcome;

// As much of a validator's words as a row shows.
constexpr std::size_t SHOWN = 4096;

// How a validator's run ended, when it gave no verdict.
std::string ended(const ChildOutcome& outcome) {
  // An interrupted run never gets here, as both run methods return first; what falls to the
  // default is worded as a limit overrun.
  switch (outcome.how) {
    case ChildOutcome::exited:
      return "exit status " + std::to_string(outcome.exitStatus);
    case ChildOutcome::signalled:
      return "killed by signal " + std::to_string(outcome.signal);
    case ChildOutcome::notStarted:
      return "could not be started";
    case ChildOutcome::runnerFailed:
      return "could not be run: " + shownLines(outcome.failure);
    default:
      return "over its limits";
  }
}

// 42 is the ICPC protocol's accept. The status counts only after a normal exit, so a validator
// killed by a signal never passes.
bool accepted(const ChildOutcome& outcome) {
  return outcome.how == ChildOutcome::exited && outcome.exitStatus == 42;
}

class Checking {
 public:
  Checking(const DataValidation& validation, platform::ProcessRunner& runner,
           std::vector<DataProblem>& problems)
      : v_(validation), config_(validation.package.config), runner_(runner), problems_(problems) {}

  DataStep run() {
    for (const PackageTest& test : v_.package.tests) {
      // Each validator is asked even when another has refused, so one test can give several rows:
      // two refusals and an answer not accepted make three.
      for (const BuiltValidator& validator : v_.inputValidators) {
        ChildOutcome outcome;
        std::string words;
        if (!runInputValidator(validator, test, outcome, words)) return DataStep::interrupted;
        if (!accepted(outcome))
          problems_.push_back({test.name, "input rejected by " + validator.name + " (" +
                                              ended(outcome) + ")" + said(words)});
      }
      if (!v_.outputValidator.empty()) {
        if (!checkAnswer(test)) return DataStep::interrupted;
      }
    }
    for (const PackageTest& test : v_.package.invalidInputs) {
      bool rejected = false;
      for (const BuiltValidator& validator : v_.inputValidators) {
        ChildOutcome outcome;
        std::string words;
        if (!runInputValidator(validator, test, outcome, words)) return DataStep::interrupted;
        // Only a validator that ran and said no rejects it: one that
        // crashed, or ran over its limits, proves nothing.
        if (outcome.how == ChildOutcome::exited && outcome.exitStatus != 42) {
          rejected = true;
          break;
        }
      }
      if (!rejected)
        problems_.push_back(
            {test.name, v_.inputValidators.empty()
                            ? "an invalid input, but there is no input validator to reject it"
                            : "an invalid input, but no input validator rejects it"});
    }
    return DataStep::done;
  }

 private:
  static std::string said(const std::string& words) {
    const std::string shown = shownLines(words);
    return shown.empty() ? "" : ": " + shown;
  }

  // The bounds of one run, not of the whole pass. Wall time is twice the CPU time: with 60 s of
  // validation time, a run that waits may last 120 s.
  platform::ChildLimits limits() const {
    platform::ChildLimits limits;
    limits.cpuSeconds = config_.validationSeconds;
    limits.wallSeconds = 2 * config_.validationSeconds;
    limits.memoryBytes = bytesOf(config_.validationMemoryMebibytes);
    limits.outputBytes = bytesOf(config_.validationOutputMebibytes);
    return limits;
  }

  // A fresh folder of the judge's for one run's files.
  std::string freshFolder() {
    // The counter rises on each call, so runs get check-1, check-2 and so on and share no files.
    // An empty string means the folder could not be made.
    const std::string folder = v_.work + "/check-" + std::to_string(++runs_);
    std::string failure;
    if (!platform::makeFolder(folder, failure)) return "";
    return folder;
  }

  // False when interrupted.
  bool runInputValidator(const BuiltValidator& validator, const PackageTest& test,
                         ChildOutcome& outcome, std::string& words) {
    const std::string here = freshFolder();
    if (here.empty()) {
      // Returned as a failed run, not as an interruption, so the pass goes on: a valid test gets a
      // row, and an invalid input does not count as rejected.
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = "cannot make a folder in " + v_.work;
      return true;
    }
    platform::ChildCommand command;
    command.program = validator.program;
    command.arguments = inputArgumentsOf(test.arguments, validator.key);
    command.workingDirectory = here;
    command.standardInput = test.input;
    command.standardOutput = here + "/stdout";
    command.standardError = here + "/stderr";
    command.limits = limits();
    outcome = runner_.run(command);
    if (outcome.how == ChildOutcome::interrupted) return false;
    // Standard output is the fallback when standard error has nothing to show. Both must be read
    // before removeTree deletes them.
    words = readBack(command.standardError, SHOWN);
    if (shownLines(words).empty()) words = readBack(command.standardOutput, SHOWN);
    std::string ignored;
    platform::removeTree(here, ignored);
    return true;
  }

  // The answer as a submission's output: the validator must accept it.
  bool checkAnswer(const PackageTest& test) {
    const std::string here = freshFolder();
    std::string failure;
    if (here.empty() || !platform::makeFolder(here + "/feedback", failure)) {
      problems_.push_back({test.name, "answer not checked: cannot make a folder in " + v_.work});
      return true;
    }
    platform::ChildCommand command;
    command.program = v_.outputValidator;
    // The protocol's order: input, answer, feedback folder, then flags. The folder must exist
    // before the run, and its closing slash lets a validator append a file name directly.
    command.arguments = {test.input, test.answer, here + "/feedback/"};
    command.arguments.insert(command.arguments.end(), v_.outputValidatorFlags.begin(),
                             v_.outputValidatorFlags.end());
    command.arguments.insert(command.arguments.end(), test.arguments.output.begin(),
                             test.arguments.output.end());
    command.workingDirectory = here;
    command.standardInput = test.answer;
    command.standardOutput = here + "/stdout";
    command.standardError = here + "/stderr";
    command.limits = limits();
    const ChildOutcome outcome = runner_.run(command);
    if (outcome.how == ChildOutcome::interrupted) return false;
    if (!accepted(outcome)) {
      // The message for the judges comes first, then the validator's own error report, then its
      // standard error.
      std::string words = readBack(here + "/feedback/judgemessage.txt", SHOWN);
      if (shownLines(words).empty()) words = readBack(here + "/feedback/judgeerror.txt", SHOWN);
      if (shownLines(words).empty()) words = readBack(command.standardError, SHOWN);
      // 43 is the protocol's wrong answer, a real verdict. Any other ending is spelled out in the
      // row, such as (exit status 1).
      const bool wrong = outcome.how == ChildOutcome::exited && outcome.exitStatus == 43;
      problems_.push_back(
          {test.name, std::string("answer ") +
                          (wrong ? "rejected by the output validator as its own output"
                                 : "not accepted by the output validator as its own output (" +
                                       ended(outcome) + ")") +
                          said(words)});
    }
    platform::removeTree(here, failure);
    return true;
  }

  // References to the caller's objects, so a Checking must not outlive the validateData call that
  // makes it.
  const DataValidation& v_;
  const ProblemConfig& config_;
  platform::ProcessRunner& runner_;
  std::vector<DataProblem>& problems_;
  int runs_ = 0;
};

}  // namespace

DataStep validateData(const DataValidation& validation, platform::ProcessRunner& runner,
                      std::vector<DataProblem>& problems) {
  return Checking(validation, runner, problems).run();
}

std::string formatDataProblem(const DataProblem& problem, std::size_t testWidth) {
  std::string test = problem.test;
  // Pads without cutting: at width 12, sample/1 gets four spaces, while a longer name stays whole.
  test.resize(std::max(test.size(), testWidth), ' ');
  return "    " + test + " NOT TRUSTED  " + problem.problem + "\n";
}

}  // namespace judge
