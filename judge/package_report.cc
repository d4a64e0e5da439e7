#include "judge/package_report.h"

#include <algorithm>
#include <cstdio>

#include "judge/checker_protocol.h"
#include "judge/verdict_presentation.h"

namespace judge {
namespace {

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
  return result;
}

}  // namespace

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
    default:
      row.comment = "check failed: the output validator ran over its limits";
      break;
  }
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
  result.kept = result.got == promiseVerdict(submission.promise);
  return result;
}

SubmissionResult resultOfCompileError(const Submission& submission, const std::string& output) {
  SubmissionResult result = started(submission, SubmissionResult::State::compileError);
  result.got = "CE";
  result.compilerOutput = output;
  // A compiler's first error says more than the lines before it.
  std::string first = output;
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

int timeLimitFromAccepted(double slowestSeconds, double multiplier) {
  return std::max(1, static_cast<int>(0.5 + slowestSeconds * multiplier));
}

std::string formatSubmissionHeader(std::size_t nameWidth) {
  return padded("submission", nameWidth) + " promised got  time       promise  details\n";
}

std::string formatSubmissionRow(const SubmissionResult& result, std::size_t nameWidth,
                                bool colour) {
  std::string line = padded(result.name, nameWidth) + " " +
                     padded(promiseVerdict(result.promise), 8) + " " +
                     padded(result.got.empty() ? "-" : result.got, 4) + " ";
  char time[32];
  std::snprintf(time, sizeof time, "%7.3f s", result.cpuSeconds);
  line += result.state == SubmissionResult::State::judged ? time : "      - s";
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
  if (!result.details.empty()) line += "  " + result.details;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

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
  char figures[160];
  std::string json = "{\n  \"package\": " + jsonQuoted(report.package) + ",\n";
  if (report.timeLimit) {
    std::snprintf(figures, sizeof figures, "%.3f", *report.timeLimit);
    json += std::string("  \"time_limit_seconds\": ") + figures + ",\n";
  } else {
    json += "  \"time_limit_seconds\": null,\n";
  }
  json += "  \"time_limit_from\": " + jsonQuoted(report.timeLimitFrom) + ",\n";
  std::snprintf(figures, sizeof figures, "  \"memory_mib\": %g,\n  \"output_mib\": %g,\n",
                report.memoryMebibytes, report.outputMebibytes);
  json += figures;
  json += std::string("  \"all_kept\": ") + (report.allKept ? "true" : "false") + ",\n";
  json += "  \"submissions\": [";
  for (std::size_t i = 0; i < report.results.size(); ++i) {
    const SubmissionResult& result = report.results[i];
    std::snprintf(figures, sizeof figures, "%.3f", result.cpuSeconds);
    std::string tests = formatJson(result.rows);
    tests.pop_back();  // its line end
    json += std::string(i ? ",\n" : "\n") + "    {\"submission\": " + jsonQuoted(result.name) +
            ", \"expected\": " + jsonQuoted(promiseVerdict(result.promise)) +
            ", \"got\": " + (result.got.empty() ? "null" : jsonQuoted(result.got)) +
            ", \"promise\": " + jsonQuoted(promiseWord(result)) + ", \"cpu_seconds\": " + figures +
            ", \"details\": " + jsonQuoted(result.details) + ",\n     \"tests\": " + tests + "}";
  }
  return json + "\n  ]\n}\n";
}

}  // namespace judge
