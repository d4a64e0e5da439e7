// The judge's command line:
//   judge [options] TESTS_DIR -- SOLUTION [ARGS...]
#pragma once

#include <string>
#include <vector>

namespace judge {

struct Options {
  std::string testsFolder;
  std::vector<std::string> solution;  // the program and its arguments
  double cpuSeconds = 2;
  double wallSeconds = 4;
  double memoryMebibytes = 256;
  double outputMebibytes = 64;
  int jobs = 1;         // tests judged side by side
  bool files = false;   // input.txt and output.txt in a fresh folder
  std::string checker;  // empty: the checker built beside the judge
  std::string json;     // empty: no machine-readable report
  std::string html;     // empty: no report page
  bool help = false;
  bool version = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is good
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

extern const char USAGE[];

}  // namespace judge
