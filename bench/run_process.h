// Running a program for a benchmark: its wall time, exit status, peak memory
// and what it said on standard error.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Run {
  int status = -1;
  double seconds = 0;
  long maxResidentKiB = 0;
  std::string err;
};

// Runs argv (looked up on PATH) with standard input from the file input
// (none: the benchmark's own), standard output to the file output, standard
// error captured, in the folder given (none: this one).
Run runProcess(const std::vector<std::string>& argv, const std::string& input = "",
               const std::string& output = "/dev/null", const std::string& folder = "");

}  // namespace bench
