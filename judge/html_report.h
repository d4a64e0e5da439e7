// The judging report as one self-contained HTML page: the solution, the
// tests' folder, the limits, the summary, the kit's version and when it was
// judged, and a row per test (the verdict in its colour, CPU, wall, memory,
// the comment, and the test's picture as a thumbnail that opens full size
// beside the verdict, what the solution answered and the jury's answer). It
// opens from disk with no server and no network: the pictures are inside
// it, and opening one is CSS alone. It reads in a narrow window, where each
// row becomes a block, and prints.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "judge/options.h"
#include "judge/report.h"

namespace judge {

struct HtmlReport {
  const Options& options;
  const std::vector<TestRow>& rows;
  // The SVG picture of each row's test, or empty when it is not a valid test.
  const std::vector<std::string>& pictures;
  std::string summary;  // as the terminal shows it, without colours
  // The tests' folder as a whole path, what the kit is and when it judged.
  std::string testsFolder;
  std::string version;
  std::string judgedAt;
  // The first word of each row's answer file, as firstWord makes it; none
  // when there is none.
  std::vector<std::optional<std::string>> juryAnswers;
};

std::string formatHtml(const HtmlReport& report);

// A moment as the page gives it: "2025-05-06 14:03 UTC".
std::string utcMinute(std::chrono::system_clock::time_point moment);

}  // namespace judge
