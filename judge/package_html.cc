/*
 * Builds the whole page as one string, from the head and its inline style down to the notes.
 * formatPackageHtml appends in page order: the limits, then either the table of data problems or
 * the overall verdict, then a row per submission, into whose last cell testsTable nests that
 * submission's tests. Text taken from the report passes through xmlText first; what goes in raw is
 * this code's own markup, formatted numbers, promiseWord's words and the CSS class of a verdict.
 */
#include "judge/package_html.h"

#include <cstdio>

#include "judge/verdict_presentation.h"
#include "visualiser/test_picture.h"

namespace judge {
namespace {

using visualiser::xmlText;

// The format must take exactly one double. snprintf cuts what does not fit in 31 characters, so a
// huge value is shortened and cannot overrun the buffer. "%g" keeps six significant digits: 2048
// gives "2048", 1048576 gives "1.04858e+06".
std::string figure(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

const char STYLE[] = R"(
body{font-family:sans-serif;margin:1.5em;color:#111;background:#fff}
h1{font-size:1.4em;margin:0 0 .4em}
code{font-family:monospace;word-break:break-all}
.limits{display:flex;flex-wrap:wrap;gap:.4em 1.5em;padding:0;list-style:none}
.summary{font-weight:bold}
table{border-collapse:collapse;min-width:100%}
th,td{border-bottom:1px solid #ccc;padding:.35em .6em;text-align:left;vertical-align:top}
td.number{text-align:right;white-space:nowrap}
.kept{color:#1a7f37;font-weight:bold}.broken{color:#c62828;font-weight:bold}
.skipped{color:#8a6d00;font-weight:bold}
.warning{color:#8a6d00}
details table{margin:.4em 0}
@media print{details{display:block}}
)";

// Skipped is tested before kept, so a skipped submission gets its own word whatever its kept flag
// holds.
const char* promiseWord(const SubmissionResult& result) {
  return result.state == SubmissionResult::State::skipped ? "skipped"
         : result.kept                                    ? "kept"
                                                          : "BROKEN";
}

std::string testsTable(const std::vector<TestRow>& rows) {
  // A submission without rows, such as one that did not build, gets no empty fold-out.
  if (rows.empty()) return "";
  std::string html =
      "<details><summary>" + std::to_string(rows.size()) + (rows.size() == 1 ? " test" : " tests") +
      "</summary><table><thead><tr><th>test</th><th>verdict</th><th>CPU</th><th>wall</th>"
      "<th>memory</th><th>comment</th></tr></thead><tbody>";
  for (const TestRow& row : rows) {
    // 1 << 20 is 1048576, so 268435456 bytes show as "256.0 MiB"; the cast before the division
    // keeps the fraction.
    html += "<tr class=\"" + std::string(presentationOf(row.verdict).cssClass) + "\"><td>" +
            xmlText(row.test) + "</td><td>" + xmlText(row.label) + "</td><td class=\"number\">" +
            figure("%.3f s", row.cpuSeconds) + "</td><td class=\"number\">" +
            figure("%.3f s", row.wallSeconds) + "</td><td class=\"number\">" +
            figure("%.1f MiB", static_cast<double>(row.peakMemoryBytes) / (1 << 20)) + "</td><td>" +
            xmlText(shownComment(row)) + "</td></tr>";
  }
  return html + "</tbody></table></details>";
}

}  // namespace

std::string formatPackageHtml(const PackageJson& report) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Package report: " +
      xmlText(report.package) + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n";
  html += "<h1>Package report</h1>\n<p>Package <code>" + xmlText(report.package) +
          "</code>, format " + xmlText(report.format) + "</p>\n";
  html += "<ul class=\"limits\">\n<li>time limit " +
          (report.timeLimit
               ? figure("%g s", *report.timeLimit) + " (" + xmlText(report.timeLimitFrom) + ")"
               : std::string("none set")) +
          "</li>\n";
  // An unset run limit drops its line, while an unset time limit is spelled out as "none set".
  if (report.runLimit) html += "<li>runs up to " + figure("%g s", *report.runLimit) + "</li>\n";
  html += "<li>memory " + figure("%g MiB", report.memoryMebibytes) + "</li>\n<li>output " +
          figure("%g MiB", report.outputMebibytes) + "</li>\n</ul>\n";
  // Data problems take the place of the overall verdict: allKept is not looked at in this branch.
  // The table of results below depends on results alone.
  if (!report.dataProblems.empty()) {
    html +=
        "<p class=\"summary broken\">The test data is NOT trusted: no submission was "
        "judged.</p>\n<table><thead><tr><th>test</th><th>problem</th></tr></thead><tbody>\n";
    for (const DataProblem& problem : report.dataProblems)
      html += "<tr><td>" + xmlText(problem.test) + "</td><td>" + xmlText(problem.problem) +
              "</td></tr>\n";
    html += "</tbody></table>\n";
  } else {
    html += std::string("<p class=\"summary ") + (report.allKept ? "kept" : "broken") + "\">" +
            (report.allKept ? "Every submission as promised" : "NOT as promised") + "</p>\n";
  }
  if (!report.results.empty()) {
    html +=
        "<table><thead><tr><th>submission</th><th>promised</th><th>got</th><th>time</th>"
        "<th>promise</th><th>details</th></tr></thead><tbody>\n";
    for (const SubmissionResult& result : report.results) {
      const std::string word = promiseWord(result);
      // The word doubles as its cell's CSS class: "kept" and "skipped" are class names in STYLE as
      // they stand, while "BROKEN" has to be lowered to match .broken, since class names are
      // case-sensitive on this page.
      html += "<tr><td><code>" + xmlText(result.name) + "</code></td><td>" +
              xmlText(result.promised) + "</td><td>" +
              xmlText(result.got.empty() ? "-" : result.got) + "</td><td class=\"number\">" +
              figure("%.3f s", result.cpuSeconds) + "</td><td class=\"" +
              (word == "BROKEN" ? std::string("broken") : word) + "\">" + word + "</td><td>";
      if (!result.violation.empty()) html += "<p>" + xmlText(result.violation) + "</p>";
      if (!result.details.empty()) html += "<p>" + xmlText(result.details) + "</p>";
      for (const std::string& warning : result.warnings)
        html += "<p class=\"warning\">warning: " + xmlText(warning) + "</p>";
      html += testsTable(result.rows) + "</td></tr>\n";
    }
    html += "</tbody></table>\n";
  }
  for (const std::string& note : report.notes) html += "<p>note: " + xmlText(note) + "</p>\n";
  return html + "</body>\n</html>\n";
}

}  // namespace judge
