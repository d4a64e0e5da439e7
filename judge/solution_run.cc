/*
 * Readies the slot's folder and the folder for the run's files, checks the needed files and the
 * room, then builds one command and runs it. A failure before the run is returned as a row in
 * failed. What is known of the folders passes from one test to the next through run.folders;
 * without it the defaults of a local SlotFolders apply.
 */
#include "judge/solution_run.h"

#include "judge/solution_environment.h"

namespace judge {

RanSolution runSolution(platform::JudgeMachine& machine, platform::ProcessRunner& runner,
                        const SolutionRun& run) {
  RanSolution ran;
  std::string failure;
  SlotFolders fresh;
  SlotFolders& folders = run.folders ? *run.folders : fresh;
  // The slot's folder is made at its first test, and emptied before any
  // other an unboxed run may have written in: a box's working folder is a
  // tmpfs of its own, and leaves the slot's as it found it.
  bool ready = true;
  if (!folders.slotMade || folders.slotMayHoldFiles) {
    ready = machine.pathKind(run.slot, platform::Links::notFollowed) == platform::PathKind::folder
                ? machine.emptyFolder(run.slot, failure)
                : machine.makeFolder(run.slot, failure);
    folders.slotMade = ready;
    // A failed preparation counts as possibly holding files, so the next test with these folders
    // prepares the slot again.
    folders.slotMayHoldFiles = !ready;
  }
  if (ready && !folders.hereReady) {
    ready =
        machine.pathKind(run.here, platform::Links::notFollowed) == platform::PathKind::folder &&
                run.folders
            ? machine.emptyFolder(run.here, failure)
            : machine.makeFolder(run.here, failure);
    folders.hereReady = ready;
  }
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
  // The program list must hold at least one element: the first is what is run, the rest are its
  // arguments.
  command.program = run.program[0];
  command.arguments.assign(run.program.begin() + 1, run.program.end());
  command.workingDirectory = run.slot;
  command.boxed = run.boxed;
  command.scratchWorkingDirectory = true;
  command.readOnlyPaths = run.shownPaths;
  command.environment = solutionEnvironment(run.environment, run.slot);
  command.limits = run.limits;
  command.standardError = ran.standardError;
  // Either way the solution's output ends up at ran.output, so a caller reads one path. With
  // files, what it prints to its standard output is kept apart in stdout.txt.
  if (run.files) {
    command.placedFiles = {{"input.txt", run.input}};
    command.takenFiles = {{"output.txt", ran.output}};
    command.standardOutput = run.here + "/stdout.txt";
  } else {
    command.standardInput = run.input;
    command.standardOutput = ran.output;
  }
  ran.outcome = runner.run(command);
  folders.hereReady = false;  // the run's files are in it now
  using Isolation = platform::ChildOutcome::Isolation;
  // Asking for a box is not enough: unless the outcome reports one, the solution may have written
  // in the slot's own folder, and the next test must empty it.
  folders.slotMayHoldFiles = !run.boxed || (ran.outcome.isolation != Isolation::box &&
                                            ran.outcome.isolation != Isolation::boxAndCgroup);
  return ran;
}

}  // namespace judge
