// What the judge makes of one test, and how it prints it: the verdict of the
// solution (by the checker, or by the judge's own limits), the time and peak
// memory, and a comment in UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checklib/result_file.h"
#include "checklib/verdict_codes.h"
#include "judge/output_difference.h"
#include "judge/verdict.h"
#include "platform/child_process.h"
#include "platform/judge_machine.h"

namespace judge {

struct TestRow {
  std::string test;
  Verdict verdict = Verdict::checkFailed;
  std::string label;  // ok, WA, PE, PC<k>, TL, ML, OL, RE, FAIL
  double cpuSeconds = 0;
  double wallSeconds = 0;
  std::uint64_t peakMemoryBytes = 0;
  std::string comment;            // UTF-8, one line
  std::optional<int> exitStatus;  // the solution's, when it exited
  std::optional<int> signal;      // the signal that ended the solution
  // With a test not accepted whose solution ran: where its output parts
  // from the answer, and the first lines of its standard error as
  // shownLines makes them.
  std::optional<OutputDifference> difference;
  std::string solutionError;
  // When the solution ran: the first word of its output, as firstWord
  // makes it; none when there is none.
  std::optional<std::string> answered;
  // How the solution's run was kept, and why it was less than a box with
  // a cgroup (ChildOutcome's notes).
  platform::ChildOutcome::Isolation isolation = platform::ChildOutcome::Isolation::none;
  std::string isolationNote;
  std::string cgroupNote;
};

// What the rows' runs were kept in, as one line for the summary: every run
// in a box whose limits a cgroup kept, or a warning of what was missing and
// why, and what kept the limits. A run that was not boxed and gives no
// reason was not asked to be: --no-box.
std::string isolationLine(const std::vector<TestRow>& rows);

// A row with the solution's figures and the verdict with its label; the
// rest (the exit status, a comment) is the caller's to give.
TestRow rowWithFigures(const std::string& test, const platform::ChildOutcome& solution,
                       Verdict verdict);

// The row of a solution that did not end normally, or nothing when it did
// and its output goes to the checker. What the solution wrote on standard
// error (its first lines) explains a run-time error.
std::optional<TestRow> rowOfSolution(platform::JudgeMachine& machine, const std::string& test,
                                     const platform::ChildOutcome& solution,
                                     const platform::ChildLimits& limits,
                                     const std::string& solutionShowed = "");

// The row of a test the judge itself could not judge: a failed step of its
// own, never a verdict on the solution. Such a row, or a failed check's,
// makes the judge's exit status its own failure's.
TestRow rowOfJudgeFailure(const std::string& test, const std::string& failure);

// Why a test cannot be run when its folder has too little room free for
// the output the limit allows, so that a full disk is never taken for the
// solution's failure to write; empty when there is room.
std::string roomShortage(const std::string& folder, std::uint64_t freeBytes,
                         std::uint64_t outputBytes);

// The row of a checked test. A checker that did not exit with 0, or left no
// result file that parses, is a failed check: the judge's own failure, as
// rowOfJudgeFailure's ("judge failed: the check failed: ..."), with the
// solution's figures; what the checker showed on standard error (UTF-8)
// goes into the comment.
TestRow rowOfCheck(platform::JudgeMachine& machine, const std::string& test,
                   const platform::ChildOutcome& solution, const platform::ChildOutcome& checker,
                   const std::optional<std::string>& resultFile, const std::string& checkerShowed);

std::string formatHeader();
std::string formatRow(const TestRow& row, bool colour);
// The comment a row shows: its own, where the output parts from the answer
// (its bytes too when the checker rejected tokens that agree), and the
// solution's standard error unless the comment tells it already.
std::string shownComment(const TestRow& row);
// The count of each verdict, and whether the solution was accepted: when
// the judge could not judge a test, the line names it, and says the
// solution was not accepted only when another test's verdict says so.
std::string formatSummary(const std::vector<TestRow>& rows, bool colour);
// The tests the judge could not judge (a FAIL row: a failed check or a
// failed step of its own), as the summary names them: the first ten, then
// how many more; empty when it judged every test.
std::string unjudgedTests(const std::vector<TestRow>& rows);
// The judge's error when it could not judge a test ("could not judge x_3:
// its row says why"); empty when it judged every test.
std::string unjudgedError(const std::vector<TestRow>& rows);
// The test the solution took longest on (CPU time), as a line for the
// summary; empty when no test was run.
std::string slowestLine(const std::vector<TestRow>& rows);
// The signal's number and, when it has one, its name: "signal 11 (SIGSEGV)".
std::string signalName(int signal);
// Every row as JSON: an array of objects, one per test.
std::string formatJson(const std::vector<TestRow>& rows);

// What another program wrote, as a row shows it: its first lines as one
// line of at most 160 bytes, nothing in it able to act on a terminal.
std::string shownLines(const std::string& text);
// The first word of a file's text (what lies between white space), as a
// row shows it: at most 24 bytes of it, "..." after it when it was longer;
// none when there is no word. Broken UTF-8 and control characters (C1 ones
// too) become '?', so that it is safe at a terminal, in JSON and in HTML.
std::optional<std::string> firstWord(const std::string& text);
// A string as JSON writes it, quoted and escaped.
std::string jsonQuoted(const std::string& text);

}  // namespace judge
