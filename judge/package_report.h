// What judging a package comes to, submission by submission, and how it is
// printed: whether each got the verdicts its rules permit and require
// (judge/verdict_permission.h) on every test, all of which run; the first
// test not accepted gives the verdict a pass-fail problem's submission
// gets, as verifyproblem judges it, AC when there is none. A time limit is TLE; a run-time
// error, and running over the memory or the output limit, are RTE; a wrong
// answer is WA; a step of the judge or the validator that failed is JE,
// which no folder promises.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "judge/default_validation.h"
#include "judge/package.h"
#include "judge/package_validation.h"
#include "judge/report.h"
#include "platform/child_process.h"

namespace judge {

// The verdict of one test in problemtools' terms: AC, WA, TLE, RTE, JE.
const char* verdictOfRow(const TestRow& row);

// The row of a test whose output went to the package's output validator:
// exit 42 accepted, 43 a wrong answer with judgemessage.txt's words;
// any other status, or a validator that did not end of itself, a failed
// check with what it showed (judgeerror.txt, standard error), never a
// verdict on the submission.
TestRow rowOfValidator(const std::string& test, const platform::ChildOutcome& solution,
                       const platform::ChildOutcome& validator, const std::string& judgeMessage,
                       const std::string& validatorShowed);
// The row of a test checked by the default token comparison.
TestRow rowOfTokens(const std::string& test, const platform::ChildOutcome& solution,
                    const DefaultVerdict& verdict);

struct SubmissionResult {
  std::string name;  // accepted/reference.cc
  Promise promise = Promise::accepted;
  enum class State { judged, compileError, skipped } state = State::judged;
  std::vector<TestRow> rows;  // the tests run, in order
  std::string got;            // AC WA TLE RTE JE, CE; empty when skipped
  bool kept = false;          // every test's verdict as its rules permit and require
  std::string promised;       // what its rules promise, as the row shows it
  std::string violation;      // the first rule it broke
  std::vector<VerdictRule> rules;
  std::vector<std::string> warnings;  // runs near the time limit
  double cpuSeconds = 0;              // of the slowest test run
  std::string details;                // one line: where and why, or how many tests
  std::string compilerOutput;         // with compileError
};

// The result of a submission that ran on these tests, every one, kept as
// its rules (its folder's when it has none) permit and require.
SubmissionResult resultOfTests(const Submission& submission, const std::vector<TestRow>& rows);
SubmissionResult resultOfCompileError(const Submission& submission, const std::string& output);
SubmissionResult resultOfSkipped(const Submission& submission);

// The time limit the formats set from the slowest accepted submission: the
// smallest whole multiple of the resolution (a second in legacy) that is at
// least its CPU time times the multiplier, and at least one resolution.
double timeLimitFromAccepted(double slowestSeconds, double multiplier, double resolution = 1);

std::string formatSubmissionHeader(std::size_t nameWidth);
std::string formatSubmissionRow(const SubmissionResult& result, std::size_t nameWidth, bool colour);
// "3 submissions: 2 kept, 1 BROKEN - NOT as promised", and notes on what
// was skipped.
std::string formatPackageSummary(const std::vector<SubmissionResult>& results, bool colour);

struct PackageJson {
  std::string package;
  std::optional<double> timeLimit;
  std::string timeLimitFrom;
  double memoryMebibytes = 0;
  double outputMebibytes = 0;
  std::vector<SubmissionResult> results;
  bool allKept = false;
  std::string format = "legacy";
  // The CPU time the runs were given: the time limit times the safety
  // margin, a run over the time limit within it being TLE too.
  std::optional<double> runLimit;
  std::vector<DataProblem> dataProblems;  // the tests not trusted, when any
  std::vector<std::string> notes;
};

// The report as JSON (judge/json_text.h): the package, its limits, the
// test data's problems, and each submission with its rules, what it broke,
// its warnings and every test's row.
std::string formatPackageJson(const PackageJson& report);

}  // namespace judge
