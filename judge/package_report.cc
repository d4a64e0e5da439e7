/*
 * Carries a verdict through three stages: a finished run becomes a TestRow, the rows of a
 * submission become a SubmissionResult, and the results become terminal text or JSON.
 * rowOfValidator and rowOfTokens do the first, for a custom validator and for the default
 * comparison. resultOfTests, resultOfCompileError and resultOfSkipped do the second, all starting
 * from started, which fills in the rules and the promise's text. The formatting functions just
 * read a result, so its kept flag, details and violation have to be settled before they are
 * called.
 */
#include "judge/package_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "judge/checker_protocol.h"
#include "judge/json_text.h"
#include "judge/shown_name.h"
#include "judge/verdict_presentation.h"

namespace judge {
namespace {

// Pads but does not cut: a text longer than the width stays whole and pushes the columns after it
// to the right.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

const char* promiseWord(const SubmissionResult& result) {
  return result.state == SubmissionResult::State::skipped ? "skipped"
         : result.kept                                    ? "kept"
                                                          : "BROKEN";
}

// The row of a run whose output was checked: it exited, with its status.
TestRow rowOfCheckedRun(const std::string& test, const platform::ChildOutcome& solution,
                        Verdict verdict) {
  TestRow row = rowWithFigures(test, solution, verdict);
  row.exitStatus = solution.exitStatus;
  return row;
}

SubmissionResult started(const Submission& submission, SubmissionResult::State state) {
  SubmissionResult result;
  result.name = submission.name;
  result.promise = submission.promise;
  result.state = state;
  result.rules = submission.rules;
  // Without rules of its own, a submission is held to the rule of its promise's folder, so that
  // promised and the check in keepByRules rest on the same list.
  if (result.rules.empty()) {
    if (std::optional<VerdictRule> own = folderRule(promiseFolder(submission.promise)))
      result.rules.push_back(*own);
  }
  result.promised = promisedText(result.rules);
  return result;
}

// Whether every test's verdict is as the rules permit and require.
void keepByRules(SubmissionResult& result, const std::vector<TestRow>& rows) {
  std::vector<TestVerdict> verdicts;
  for (const TestRow& row : rows) verdicts.push_back({row.test, verdictOfRow(row), row.comment});
  const RuleCheck check = checkRules(result.rules, verdicts);
  result.kept = check.kept;
  result.violation = check.violation;
}

}  // namespace

// Folds the finer verdicts into the few that rules know: a presentation error or partial credit
// counts as WA, and going over the memory or output limit as RTE. "AC" comes from
// Verdict::accepted alone, which resultOfTests relies on. "JE" marks a failed check, which says
// nothing about the submission itself.
const char* verdictOfRow(const TestRow& row) {
  switch (row.verdict) {
    case Verdict::accepted:
      return "AC";
    case Verdict::wrongAnswer:
    case Verdict::presentationError:
    case Verdict::partialCredit:
      return "WA";
    case Verdict::timeLimit:
      return "TLE";
    case Verdict::runtimeError:
    case Verdict::memoryLimit:
    case Verdict::outputLimit:
      return "RTE";
    case Verdict::checkFailed:
      return "JE";
  }
  return "JE";
}

TestRow rowOfValidator(const std::string& test, const platform::ChildOutcome& solution,
                       const platform::ChildOutcome& validator, const std::string& judgeMessage,
                       const std::string& validatorShowed) {
  using How = platform::ChildOutcome::How;
  // Exit status 42 accepts and 43 rejects, as in the problem package format. Any other ending, 0
  // included, is a failed check and not a wrong answer, so a broken validator is not blamed on the
  // submission.
  if (validator.how == How::exited && validator.exitStatus == 42)
    return rowOfCheckedRun(test, solution, Verdict::accepted);
  if (validator.how == How::exited && validator.exitStatus == 43) {
    TestRow row = rowOfCheckedRun(test, solution, Verdict::wrongAnswer);
    // The kit's validator starts its message with the label the row has.
    row.comment = withoutLabel(shownLines(judgeMessage), row.label);
    return row;
  }
  TestRow row = rowOfCheckedRun(test, solution, Verdict::checkFailed);
  switch (validator.how) {
    case How::exited:
      row.comment = "check failed: output validator exit status " +
                    std::to_string(validator.exitStatus) + ", neither 42 nor 43";
      break;
    case How::signalled:
      row.comment = "check failed: the output validator was killed by signal " +
                    std::to_string(validator.signal);
      break;
    case How::notStarted:
      row.comment = "check failed: the output validator could not be started";
      break;
    case How::runnerFailed:
    case How::interrupted:
      row.comment =
          "check failed: the output validator could not be run: " + shownLines(validator.failure);
      break;
    // What is left of the endings is a validator stopped by one of its limits.
    default:
      row.comment = "check failed: the output validator ran over its limits";
      break;
  }
  // Whatever the validator printed is added to a failed check, as it may hold the reason; when it
  // accepts or rejects, this text is not used.
  const std::string shown = shownLines(validatorShowed);
  if (!shown.empty()) row.comment += ": " + shown;
  return row;
}

TestRow rowOfTokens(const std::string& test, const platform::ChildOutcome& solution,
                    const DefaultVerdict& verdict) {
  if (verdict.accepted) return rowOfCheckedRun(test, solution, Verdict::accepted);
  TestRow row = rowOfCheckedRun(test, solution, Verdict::wrongAnswer);
  row.comment = shownLines(verdict.message);
  return row;
}

SubmissionResult resultOfTests(const Submission& submission, const std::vector<TestRow>& rows) {
  SubmissionResult result = started(submission, SubmissionResult::State::judged);
  result.rows = rows;
  // Starts from "AC" and lets the first row that is not accepted replace it; as verdictOfRow gives
  // such a row no "AC", later failures leave got and details alone. The time is still the largest
  // of all rows: 0.2 s accepted, 1.5 s WA, 0.9 s TLE gives got WA and 1.5 s. No rows at all gives
  // AC with "0 tests accepted".
  result.got = "AC";
  for (const TestRow& row : rows) {
    result.cpuSeconds = std::max(result.cpuSeconds, row.cpuSeconds);
    if (row.verdict != Verdict::accepted && result.got == "AC") {
      result.got = verdictOfRow(row);
      result.details = "on " + row.test + ": " + row.label;
      if (!row.comment.empty()) result.details += " " + row.comment;
    }
  }
  if (result.got == "AC")
    result.details =
        std::to_string(rows.size()) + (rows.size() == 1 ? " test" : " tests") + " accepted";
  // The promise is judged on the whole list of rows, not on got, which stands for the first
  // failure alone.
  keepByRules(result, rows);
  return result;
}

// No rule is checked here, as there are no test verdicts to check: kept stays as the new result
// had it, and rows stay empty.
SubmissionResult resultOfCompileError(const Submission& submission, const std::string& output) {
  SubmissionResult result = started(submission, SubmissionResult::State::compileError);
  result.got = "CE";
  result.compilerOutput = output;
  // A compiler's first error says more than the lines before it.
  std::string first = output;
  // Walks line by line to the first that contains "error" and keeps the output from there on. With
  // "In file a.h:\na.cc:3: error: x", the first line ends at 12, start moves to 13 and the match
  // is found there. When no line matches, first remains the whole output. The min with size()
  // makes a last line without a newline end at the end of the text.
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = std::min(output.find('\n', start), output.size());
    if (output.substr(start, end - start).find("error") != std::string::npos) {
      first = output.substr(start);
      break;
    }
    start = end + 1;
  }
  const std::string shown = shownLines(first);
  result.details = "does not build" + (shown.empty() ? std::string() : ": " + shown);
  return result;
}

SubmissionResult resultOfSkipped(const Submission& submission) {
  SubmissionResult result = started(submission, SubmissionResult::State::skipped);
  result.details = submission.skipped;
  return result;
}

// Rounds the slowest time times the multiplier up to a multiple of resolution, which must be above
// zero as it divides. With 0.3 s, 5 and 1 the product is 1.5 and the limit 2 s. With 0.1 s, 3 and
// 0.1 the quotient comes out just above 3 in floating point; taking off 1e-9 keeps ceil from
// making it 4, so the limit is about 0.3 s. The floor of one step keeps a slowest time of 0 from
// giving a limit of 0.
double timeLimitFromAccepted(double slowestSeconds, double multiplier, double resolution) {
  // A product that misses a multiple by a rounding error is that multiple.
  const double steps = std::ceil(slowestSeconds * multiplier / resolution - 1e-9);
  return std::max(1.0, steps) * resolution;
}

// The spacing matches formatSubmissionRow column by column, so change both together. Use one
// nameWidth for both, at least 10: "submission" is that long and is not cut, so a smaller width
// would shift the header against the rows.
std::string formatSubmissionHeader(std::size_t nameWidth) {
  return padded("submission", nameWidth) + " promised got  time       promise  details\n";
}

std::string formatSubmissionRow(const SubmissionResult& result, std::size_t nameWidth,
                                bool colour) {
  std::string line =
      padded(result.name, nameWidth) + " " +
      padded(result.promised.empty() ? promiseVerdict(result.promise) : result.promised, 8) + " " +
      padded(result.got.empty() ? "-" : result.got, 4) + " ";
  char time[32];
  std::snprintf(time, sizeof time, "%7.3f s", result.cpuSeconds);
  // Seven characters of number and " s" make nine, and the dash text is nine long as well, so the
  // columns after it stay in line for a submission that was not run.
  line += result.state == SubmissionResult::State::judged ? time : "      - s";
  // Padded before the colour goes on: the escape codes add length to the string but no width on
  // the screen.
  const std::string word = padded(promiseWord(result), 7);
  if (colour) {
    // A skipped submission is neither kept nor broken: it takes a partial
    // credit's colour between the two.
    const Verdict tint = result.state == SubmissionResult::State::skipped ? Verdict::partialCredit
                         : result.kept                                    ? Verdict::accepted
                                                                          : Verdict::wrongAnswer;
    line +=
        "  " + std::string(presentationOf(tint).terminalColour) + word + TERMINAL_DEFAULT_COLOUR;
  } else {
    line += "  " + word;
  }
  // The broken rule comes before the details, with a semicolon to part the two.
  if (!result.violation.empty()) line += "  " + result.violation + ";";
  if (!result.details.empty()) line += "  " + result.details;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// Skipped submissions are counted but do not break the promise. One of each kind gives "3
// submissions: 1 kept, 1 BROKEN, 1 skipped - NOT as promised"; an empty list, or one with nothing
// but skipped ones, ends in "all as promised".
std::string formatPackageSummary(const std::vector<SubmissionResult>& results, bool colour) {
  int kept = 0, broken = 0, skipped = 0;
  for (const SubmissionResult& result : results) {
    if (result.state == SubmissionResult::State::skipped) {
      ++skipped;
    } else if (result.kept) {
      ++kept;
    } else {
      ++broken;
    }
  }
  std::string line = std::to_string(results.size()) +
                     (results.size() == 1 ? " submission: " : " submissions: ") +
                     std::to_string(kept) + " kept";
  if (broken) line += ", " + std::to_string(broken) + " BROKEN";
  if (skipped) line += ", " + std::to_string(skipped) + " skipped";
  const std::string verdict = broken ? "NOT as promised" : "all as promised";
  if (colour) {
    const Verdict shown = broken ? Verdict::wrongAnswer : Verdict::accepted;
    line += " - " + std::string(presentationOf(shown).terminalColour) + verdict +
            TERMINAL_DEFAULT_COLOUR;
  } else {
    line += " - " + verdict;
  }
  return line + "\n";
}

std::string formatPackageJson(const PackageJson& report) {
  return jsonText(
      [&] {
        // A rule that sets no such limit gives null, while an empty set gives an empty array, so a
        // reader can tell the two apart. Going through a fixed list sets the order of the names,
        // and a name outside these four is not written.
        auto list = [](const std::optional<VerdictSet>& verdicts) {
          if (!verdicts) return Json();
          Json names = Json::array();
          for (const char* verdict : {"AC", "WA", "TLE", "RTE"}) {
            if (verdicts->count(verdict)) names.push_back(verdict);
          }
          return names;
        };
        // Limits that are not set are written as null, so their keys are there in any case.
        Json json = {
            {"package", report.package},
            {"format", report.format},
            {"time_limit_seconds", report.timeLimit ? Json(rounded(*report.timeLimit, 3)) : Json()},
            {"time_limit_from", report.timeLimitFrom},
            {"run_limit_seconds", report.runLimit ? Json(rounded(*report.runLimit, 3)) : Json()},
            {"memory_mib", report.memoryMebibytes},
            {"output_mib", report.outputMebibytes},
            {"data_trusted", report.dataProblems.empty()},
            {"all_kept", report.allKept}};
        Json problems = Json::array();
        for (const DataProblem& problem : report.dataProblems)
          problems.push_back(Json{{"test", problem.test}, {"problem", problem.problem}});
        json["data_problems"] = problems;
        Json submissions = Json::array();
        for (const SubmissionResult& result : report.results) {
          Json rules = Json::array();
          for (const VerdictRule& rule : result.rules) {
            // The pattern and message are made fit to show before they are written; an empty
            // pattern becomes null.
            rules.push_back(Json{
                {"tests", rule.testPattern.empty() ? Json() : Json(shownName(rule.testPattern))},
                {"permitted", list(rule.permitted)},
                {"required", list(rule.required)},
                {"message", rule.message ? Json(shownName(*rule.message)) : Json()},
                {"from", rule.source}});
          }
          // The rows as the tests folder's report writes them, read back.
          std::string error;
          // Parsing the text of formatJson again keeps one definition of what a test looks like in
          // JSON. Should it fail to parse, the submission gets an empty tests array and the error
          // text is dropped.
          const std::optional<Json> tests = parseJson(formatJson(result.rows), error);
          submissions.push_back(
              Json{{"submission", result.name},
                   {"expected",
                    result.promised.empty() ? promiseVerdict(result.promise) : result.promised},
                   {"got", result.got.empty() ? Json() : Json(result.got)},
                   {"promise", promiseWord(result)},
                   {"cpu_seconds", rounded(result.cpuSeconds, 3)},
                   {"details", result.details},
                   {"violation", result.violation.empty() ? Json() : Json(result.violation)},
                   {"warnings", result.warnings},
                   {"rules", rules},
                   {"tests", tests.value_or(Json::array())}});
        }
        json["submissions"] = submissions;
        json["notes"] = report.notes;
        return json;
      },
      2);
}

}  // namespace judge
