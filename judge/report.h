// What the judge makes of one test, and how it prints it: the verdict of the
// solution (by the checker, or by the judge's own limits), the time and peak
// memory, and a comment in UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "judge/result_file_reader.h"
#include "platform/child_process.h"

namespace judge {

enum class Verdict {
  accepted,
  wrongAnswer,
  presentationError,
  partialCredit,
  timeLimit,
  memoryLimit,
  runtimeError,
  checkFailed,
};

struct TestRow {
  std::string test;
  Verdict verdict = Verdict::checkFailed;
  std::string label;  // ok, WA, PE, PC<k>, TL, ML, RE, FAIL
  double cpuSeconds = 0;
  std::uint64_t peakMemoryBytes = 0;
  std::string comment;  // UTF-8, one line
};

// The row of a solution that did not end normally, or nothing when it did
// and its output goes to the checker.
std::optional<TestRow> rowOfSolution(const std::string& test,
                                     const platform::ChildOutcome& solution,
                                     const platform::ChildLimits& limits);

// The row of a checked test. A checker that did not exit with 0, or left no
// result file that parses, is a failed check, never a verdict; what the
// checker showed on standard error (UTF-8) goes into the comment.
TestRow rowOfCheck(const std::string& test, const platform::ChildOutcome& solution,
                   const platform::ChildOutcome& checker,
                   const std::optional<std::string>& resultFile, const std::string& checkerShowed);

std::string formatHeader();
std::string formatRow(const TestRow& row, bool colour);
std::string formatSummary(const std::vector<TestRow>& rows, bool colour);

}  // namespace judge
