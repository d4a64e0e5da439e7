/*
 * Runs a checker on one test and turns what it leaves behind into a report row. A first switch
 * lays out the command as the protocol wants it, the runner carries it out, and a second switch
 * reads back the files of that protocol and hands them to its row function. Both switches depend
 * on the same paths, so a change to where a checker writes has to be made on both sides of the
 * run.
 */
#include "judge/check_run.h"

#include "judge/read_back.h"
#include "platform/work_files.h"

namespace judge {
namespace {

// What is read of a file the checker left.
constexpr std::size_t RESULT_FILE_LIMIT = 64 * 1024;

// A checker is the jury's: it may take its time, but not forever.
constexpr double CHECKER_WALL_SECONDS = 60;

}  // namespace

std::optional<TestRow> runCheck(platform::JudgeMachine& machine, platform::ProcessRunner& runner,
                                const std::string& checker, CheckerProtocol protocol,
                                const CheckedTest& test, const platform::ChildOutcome& solution) {
  const std::string result = test.folder + "/result.txt";
  const std::string feedback = test.folder + "/feedback";
  const std::string score = test.folder + "/score.txt";
  platform::ChildCommand check;
  check.program = checker;
  check.standardError = test.folder + "/checker.txt";
  check.limits.wallSeconds = CHECKER_WALL_SECONDS;
  check.trusted = true;
  switch (protocol) {
    case CheckerProtocol::native:
      // The order of the paths is part of each protocol: native takes the output before the
      // answer, cms the answer before the output, and icpc gets the output on standard input.
      check.arguments = {test.testFile, test.outputFile, test.answerFile, result};
      break;
    case CheckerProtocol::icpc: {
      // The feedback folder is there and empty when the validator starts.
      std::string failure;
      // Without the folder the checker is not started, and the row carries the reason as a failure
      // of the judge.
      if (!machine.makeFolder(feedback, failure)) return rowOfJudgeFailure(test.name, failure);
      check.arguments = {test.testFile, test.answerFile, feedback};
      check.standardInput = test.outputFile;
      break;
    }
    case CheckerProtocol::cms:
      check.arguments = {test.testFile, test.answerFile, test.outputFile};
      check.standardOutput = score;
      break;
  }
  const platform::ChildOutcome checked = runner.run(check);
  // An interrupted run says nothing about the solution, so this returns before any file is read
  // and no row is made.
  if (checked.how == platform::ChildOutcome::interrupted) return std::nullopt;
  // For native and icpc these are extra words beside the result; for cms their first line is the
  // message itself.
  const std::string showed = readBack(machine, check.standardError, RESULT_FILE_LIMIT);
  switch (protocol) {
    case CheckerProtocol::native: {
      // Only what the read returned goes on to rowOfCheck; the reason a read failed is dropped
      // here.
      std::string ignored;
      return rowOfCheck(machine, test.name, solution, checked,
                        machine.readRegularFile(result, RESULT_FILE_LIMIT, ignored), showed);
    }
    case CheckerProtocol::icpc:
      return rowOfIcpcCheck(machine, test.name, solution, checked,
                            readBack(machine, feedback + "/judgemessage.txt", RESULT_FILE_LIMIT),
                            readBack(machine, feedback + "/judgeerror.txt", RESULT_FILE_LIMIT),
                            showed);
    case CheckerProtocol::cms:
      return rowOfCmsCheck(machine, test.name, solution, checked,
                           readBack(machine, score, RESULT_FILE_LIMIT), showed);
  }
  // Every case above returns, so this is reached only by a value that is none of the three
  // enumerators.
  return rowOfJudgeFailure(test.name, "no such checker protocol");
}

}  // namespace judge
