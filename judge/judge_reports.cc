#include "judge/judge_reports.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "judge/html_report.h"
#include "judge/read_back.h"
#include "judge/report.h"
#include "kit/version.h"
#include "problem/problem_facts.h"
#include "problem/test_format.h"
#include "visualiser/test_picture.h"

namespace judge {
namespace {

// The report page: every row, and a picture of every test, the judge's own
// reading of it.
std::string pageOf(const Options& options, const JudgePlan& plan, const std::vector<TestRow>& rows,
                   const std::string& summary) {
  std::vector<std::string> pictures;
  std::vector<std::optional<std::string>> juryAnswers;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string name = plan.folder + "/" + plan.tests[i].name;
    const problem::CheckedTest checked =
        problem::checkTest(readBack(name + ".tst", problem::TEST_READ_LIMIT));
    // The jury's answer stands beside the solution's in the opened
    // picture, not in it, where it would read as the row's.
    pictures.push_back(
        checked.valid ? visualiser::renderTestSvg(checked, plan.tests[i].name + ".tst") : "");
    juryAnswers.push_back(firstWord(readBack(name + ".ans", problem::TEST_READ_LIMIT)));
  }
  const HtmlReport report{options,
                          rows,
                          pictures,
                          summary,
                          plan.folder,
                          kit::VERSION,
                          utcMinute(std::chrono::system_clock::now()),
                          juryAnswers};
  return formatHtml(report);
}

}  // namespace

int writeJudgeReports(const Options& options, const JudgePlan& plan,
                      const std::vector<JudgedTest>& judged, ReportClaims& claims,
                      platform::StandardOutput& out, std::string& error) {
  std::vector<TestRow> rows;
  // Only the runs that were made tell how runs were kept.
  std::vector<TestRow> ran;
  bool keptAll = true;
  for (const JudgedTest& test : judged) {
    rows.push_back(test.row);
    if (test.solutionRan) ran.push_back(test.row);
    keptAll = keptAll && test.kept;
  }
  const std::string isolation = isolationLine(ran);
  const std::string slowest = slowestLine(ran);
  out.write(formatSummary(rows, options.colour));
  if (!slowest.empty()) out.write(slowest + "\n");
  if (!isolation.empty()) out.write(isolation + "\n");
  out.flush();
  if (!options.html.empty()) {
    std::string summary = formatSummary(rows, false);
    summary.pop_back();
    if (!slowest.empty()) summary += ". " + slowest;
    if (!isolation.empty()) summary += ". " + isolation;
    if (!claims.write(options.html, pageOf(options, plan, rows, summary), error)) return 2;
  }
  if (!options.json.empty() && !claims.write(options.json, formatJson(rows), error)) return 2;
  if (!keptAll) {
    error = "not every test's files could be kept in " + options.keep + ": the rows say why";
    return 2;
  }
  // A test the judge could not judge fails the judge, not the solution,
  // once every row and report is out.
  if (const std::string failed = unjudgedError(rows); !failed.empty()) {
    error = failed;
    return 2;
  }
  const bool allAccepted = std::all_of(rows.begin(), rows.end(), [](const TestRow& row) {
    return row.verdict == Verdict::accepted;
  });
  return allAccepted ? 0 : 1;
}

}  // namespace judge
