#include "judge/solution_run.h"

#include "judge/solution_environment.h"

namespace judge {

RanSolution runSolution(platform::JudgeMachine& machine, platform::ProcessRunner& runner,
                        const SolutionRun& run) {
  RanSolution ran;
  std::string failure;
  // The slot's folder is made at its first test and emptied before every
  // other.
  const bool slotReady =
      machine.pathKind(run.slot, platform::Links::notFollowed) == platform::PathKind::folder
          ? machine.emptyFolder(run.slot, failure)
          : machine.makeFolder(run.slot, failure);
  bool ready = machine.makeFolder(run.here, failure) && slotReady;
  for (const std::string& file : run.neededFiles)
    ready = ready && machine.isRegularFile(file, failure);
  if (!ready) {
    ran.failed = rowOfJudgeFailure(run.test, failure);
    return ran;
  }
  if (const std::string shortage =
          roomShortage(run.here, machine.availableBytes(run.here), run.limits.outputBytes);
      !shortage.empty()) {
    ran.failed = rowOfJudgeFailure(run.test, shortage);
    return ran;
  }

  ran.output = run.here + "/output.txt";
  ran.standardError = run.here + "/stderr.txt";
  platform::ChildCommand command;
  command.program = run.program[0];
  command.arguments.assign(run.program.begin() + 1, run.program.end());
  command.workingDirectory = run.slot;
  command.boxed = run.boxed;
  command.scratchWorkingDirectory = true;
  command.readOnlyPaths = run.shownPaths;
  command.environment = solutionEnvironment(run.environment, run.slot);
  command.limits = run.limits;
  command.standardError = ran.standardError;
  if (run.files) {
    command.placedFiles = {{"input.txt", run.input}};
    command.takenFiles = {{"output.txt", ran.output}};
    command.standardOutput = run.here + "/stdout.txt";
  } else {
    command.standardInput = run.input;
    command.standardOutput = ran.output;
  }
  ran.outcome = runner.run(command);
  return ran;
}

}  // namespace judge
