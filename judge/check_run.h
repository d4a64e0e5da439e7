// The checker's run on one test's output, under the protocol it speaks
// (judge/checker_protocol.h), and the row made of what it left. Its files
// lie in the test's own folder of the judge, beside the solution's:
// checker.txt its standard error, and result.txt (native), feedback/
// (icpc) or score.txt, its standard output (cms).
#pragma once

#include <optional>
#include <string>

#include "judge/checker_protocol.h"
#include "judge/report.h"
#include "platform/child_process.h"
#include "platform/judge_machine.h"

namespace judge {

struct CheckedTest {
  std::string name;        // x_3
  std::string testFile;    // the test's input
  std::string outputFile;  // what the solution wrote
  std::string answerFile;  // the jury's answer
  std::string folder;      // the test's own folder of the judge
};

// The row of the check, or none when the run was interrupted.
std::optional<TestRow> runCheck(platform::JudgeMachine& machine, platform::ProcessRunner& runner,
                                const std::string& checker, CheckerProtocol protocol,
                                const CheckedTest& test, const platform::ChildOutcome& solution);

}  // namespace judge
