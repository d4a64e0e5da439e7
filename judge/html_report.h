// The judging report as one self-contained HTML page: the solution, the
// limits, the summary, and a row per test (the verdict in its colour, CPU,
// wall, memory, the checker's comment, and the test's picture as a
// thumbnail that opens full size). It opens from disk with no server and no
// network: the pictures are inside it, and opening one is CSS alone. It
// reads in a narrow window and prints.
#pragma once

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
};

std::string formatHtml(const HtmlReport& report);

}  // namespace judge
