#include "judge/test_judging.h"

#include <optional>

#include "judge/check_run.h"
#include "judge/kept_files.h"
#include "judge/read_back.h"
#include "judge/run_evidence.h"
#include "judge/solution_environment.h"
#include "platform/work_files.h"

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
  if (judged.ending == JudgedTest::Ending::row) judged.kept = keep(test, judged.row);
  // What cannot be removed here is left to the work folder's removal,
  // which says so.
  std::string ignored;
  platform::removeTree(work_ + "/" + test.name, ignored);
  return judged;
}

JudgedTest TestJudging::run(const TestFile& test, std::size_t slot) const {
  JudgedTest judged;
  TestRow& row = judged.row;
  std::string failure;
  const std::string here = work_ + "/" + test.name;
  const std::string box = work_ + "/slot-" + std::to_string(slot);
  const std::string testFile = folder_ + "/" + test.name + ".tst";
  const std::string answerFile = folder_ + "/" + test.name + ".ans";
  // The box's folder is made at the slot's first test and emptied before
  // every other.
  const bool boxReady =
      platform::pathKind(box, platform::Links::notFollowed) == platform::PathKind::folder
          ? platform::emptyFolder(box, failure)
          : platform::makeFolder(box, failure);
  if (!platform::makeFolder(here, failure) || !boxReady ||
      !platform::isRegularFile(testFile, failure) ||
      !platform::isRegularFile(answerFile, failure)) {
    row = rowOfJudgeFailure(test.name, failure);
    return judged;
  }
  if (const std::string shortage =
          roomShortage(here, platform::availableBytes(here), limits_.outputBytes);
      !shortage.empty()) {
    row = rowOfJudgeFailure(test.name, shortage);
    return judged;
  }

  const std::string output = here + "/output.txt";
  platform::ChildCommand command;
  command.program = programs_.solution[0];
  command.arguments.assign(programs_.solution.begin() + 1, programs_.solution.end());
  command.workingDirectory = box;
  command.boxed = options_.box;
  command.scratchWorkingDirectory = true;
  command.readOnlyPaths = programs_.shownPaths;
  command.environment = solutionEnvironment(options_.environment, box);
  command.limits = limits_;
  command.standardError = here + "/stderr.txt";
  if (options_.files) {
    command.placedFiles = {{"input.txt", testFile}};
    command.takenFiles = {{"output.txt", output}};
    command.standardOutput = here + "/stdout.txt";
  } else {
    command.standardInput = testFile;
    command.standardOutput = output;
  }
  const platform::ChildOutcome ran = runner_.run(command);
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

  std::optional<TestRow> solved =
      rowOfSolution(test.name, ran, limits_, readBack(command.standardError, 4096));
  if (!solved) {
    solved = runCheck(runner_, programs_.checker, programs_.protocol,
                      {test.name, testFile, output, answerFile, here}, ran);
    if (!solved) {
      judged.ending = JudgedTest::Ending::interrupted;
      return judged;
    }
  }
  row = *solved;
  if (judged.solutionRan) addRunEvidence(row, output, answerFile, command.standardError);
  keepIsolation(ran, row);
  return judged;
}

// Keeps what the test's run left, when the user asked for it; a file that
// could not be kept is told in the row, which keeps its verdict. False then.
bool TestJudging::keep(const TestFile& test, TestRow& row) const {
  std::string failure;
  if (!kept_ || keepTestFiles(*kept_, work_ + "/" + test.name, test.name, failure)) return true;
  row.comment += (row.comment.empty() ? "" : "; ") + ("not kept: " + shownLines(failure));
  return false;
}

}  // namespace judge
