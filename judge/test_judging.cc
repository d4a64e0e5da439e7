#include "judge/test_judging.h"

#include <optional>

#include "judge/check_run.h"
#include "judge/kept_files.h"
#include "judge/read_back.h"
#include "judge/run_evidence.h"
#include "judge/solution_run.h"

namespace judge {
namespace {

void keepIsolation(const platform::ChildOutcome& ran, TestRow& row) {
  row.isolation = ran.isolation;
  row.isolationNote = ran.isolationNote;
  row.cgroupNote = ran.cgroupNote;
}

}  // namespace

JudgedTest TestJudging::judge(const TestFile& test, std::size_t slot) const {
  JudgedTest judged = run(test, slot);
  if (judged.ending == JudgedTest::Ending::row) judged.kept = keep(test, slot, judged.row);
  // The folder is emptied for the slot's next test, which tries again
  // where this fails; what cannot be removed then is left to the work
  // folder's removal, which says so.
  std::string ignored;
  folders_[slot].hereReady = machine_.emptyFolder(filesFolder(slot), ignored);
  return judged;
}

std::string TestJudging::filesFolder(std::size_t slot) const {
  return work_ + "/files-" + std::to_string(slot);
}

JudgedTest TestJudging::run(const TestFile& test, std::size_t slot) const {
  JudgedTest judged;
  TestRow& row = judged.row;
  const std::string here = filesFolder(slot);
  const std::string testFile = folder_ + "/" + test.name + ".tst";
  const std::string answerFile = folder_ + "/" + test.name + ".ans";
  SolutionRun run;
  run.test = test.name;
  run.program = programs_.solution;
  run.shownPaths = programs_.shownPaths;
  run.environment = options_.environment;
  run.boxed = options_.box;
  run.limits = limits_;
  run.input = testFile;
  run.neededFiles = {testFile, answerFile};
  run.here = here;
  run.folders = &folders_[slot];
  run.slot = work_ + "/slot-" + std::to_string(slot);
  run.files = options_.files;
  const RanSolution solution = runSolution(machine_, runner_, run);
  if (solution.failed) {
    row = *solution.failed;
    return judged;
  }
  const platform::ChildOutcome& ran = solution.outcome;
  if (ran.how == platform::ChildOutcome::interrupted) {
    judged.ending = JudgedTest::Ending::interrupted;
    return judged;
  }
  if (ran.how == platform::ChildOutcome::notStarted) {
    judged.ending = JudgedTest::Ending::solutionNotStarted;
    judged.startError = ran.startError;
    return judged;
  }
  judged.solutionRan = ran.how != platform::ChildOutcome::runnerFailed;

  std::optional<TestRow> solved = rowOfSolution(machine_, test.name, ran, limits_,
                                                readBack(machine_, solution.standardError, 4096));
  if (!solved) {
    solved = runCheck(machine_, runner_, programs_.checker, programs_.protocol,
                      {test.name, testFile, solution.output, answerFile, here}, ran);
    if (!solved) {
      judged.ending = JudgedTest::Ending::interrupted;
      return judged;
    }
  }
  row = *solved;
  if (judged.solutionRan)
    addRunEvidence(machine_, row, solution.output, answerFile, solution.standardError);
  keepIsolation(ran, row);
  return judged;
}

// Keeps what the test's run left, when the user asked for it; a file that
// could not be kept is told in the row, which keeps its verdict. False then.
bool TestJudging::keep(const TestFile& test, std::size_t slot, TestRow& row) const {
  std::string failure;
  if (!kept_ || keepTestFiles(machine_, *kept_, filesFolder(slot), test.name, failure)) return true;
  row.comment += (row.comment.empty() ? "" : "; ") + ("not kept: " + shownLines(failure));
  return false;
}

}  // namespace judge
