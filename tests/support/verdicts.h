// The judge's table as the judge tests read it.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// The verdict column of each row of the judge's standard output, in order.
inline std::vector<std::string> verdicts(const std::string& out) {
  std::vector<std::string> labels;
  const std::regex row("^x_[0-9]+ +([A-Za-z]+[-0-9]*)");
  std::smatch match;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, match, row)) labels.push_back(match[1]);
  }
  return labels;
}

}  // namespace testing_support
