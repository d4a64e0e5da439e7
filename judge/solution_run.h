// A solution run on one test, as both modes run one: in a box whose one
// writable folder is a tmpfs of its own at the slot's path, fresh for each
// test (unboxed, the slot's folder itself, made at its first test and
// emptied before every other an unboxed run may have written in), which
// shows the given paths read-only. The judge's own files of the run (its
// output, its standard error) lie in a folder of their own, beside the
// slot's, out of its reach and where no write of the solution's can fill
// them. What the output is then checked by is each mode's own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "judge/report.h"
#include "platform/child_process.h"
#include "platform/judge_machine.h"

namespace judge {

// What a slot's two folders are known to be between its tests, so that
// neither is made and removed for every test: on a disk, making and
// removing a folder costs more than a small test's whole check.
struct SlotFolders {
  bool slotMade = false;         // the slot's folder is there
  bool slotMayHoldFiles = true;  // a run that was not boxed may have written in it
  bool hereReady = false;        // the folder for the run's files is there and empty
};

struct SolutionRun {
  std::string test;                      // its name, for a row of the judge's failure
  std::vector<std::string> program;      // the program and its arguments
  std::vector<std::string> shownPaths;   // shown read-only in the box
  std::vector<std::string> environment;  // the caller's, as the options give it
  bool boxed = true;
  platform::ChildLimits limits;
  std::string input;                     // the test's input
  std::vector<std::string> neededFiles;  // that must be regular files before the run
  std::string here;                      // the judge's own folder for the run's files
  // Where the slot keeps what its folders are, when they outlive the test:
  // none, and here is made for this test and the slot's folder emptied.
  SlotFolders* folders = nullptr;
  std::string slot;    // the slot's folder, the solution's working one
  bool files = false;  // reads input.txt and writes output.txt, not its standard streams
};

// What came of it.
struct RanSolution {
  // The judge's own failure before the run (a folder not made, no room,
  // a needed file missing): the test's row, and no run.
  std::optional<TestRow> failed;
  platform::ChildOutcome outcome;
  std::string output;         // what the solution wrote as its output
  std::string standardError;  // its standard error
};

// Makes the test's folder and the slot's (or empties them, as need be), checks there is room for
// the output the limits permit, and runs the solution.
RanSolution runSolution(platform::JudgeMachine& machine, platform::ProcessRunner& runner,
                        const SolutionRun& run);

}  // namespace judge
