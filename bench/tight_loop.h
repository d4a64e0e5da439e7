// The tight loops the judge is measured against: on each test, the solution
// with its standard input from the test and its standard output to a file,
// then the checker on the test, that output and the answer, with a result
// file; what the judge does for each test, and nothing more. Two of them:
// a dash script (`solution < t.tst > out.txt; checker t.tst out.txt t.ans
// result.txt` over the tests) and the same in C with posix_spawn(3). Either
// runs as N loops side by side, each a process of its own with its own
// folder and an N-th of the tests, as xargs -P N would run them.
#pragma once

#include <string>

namespace bench {

struct LoopSetting {
  std::string solution;  // absolute paths
  std::string checker;
  std::string tests;    // a folder of x_1 ... x_tests (.tst and .ans)
  int count = 0;        // the tests
  std::string scratch;  // where each loop makes a folder of its own
  std::string dash;     // the dash script's path (see writeDashLoop)
};

// Writes the dash loop's script: `dash SCRIPT FIRST LAST` runs x_FIRST to
// x_LAST in the current folder. False when it cannot be written.
bool writeDashLoop(const std::string& path);

// The wall seconds of `loops` loops side by side over all the tests, from
// the first start to the last end; negative, with what went wrong on
// standard error, when a run failed (a solution or checker that did not
// exit 0, a loop that could not start).
double cLoops(const LoopSetting& setting, int loops);
double dashLoops(const LoopSetting& setting, int loops);

}  // namespace bench
