// The judge's command line:
//   judge [options] TESTS_DIR -- SOLUTION [ARGS...]
//   judge [options] --package DIR      (or a package folder as TESTS_DIR,
//                                       with no solution)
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
  // native, icpc or cms; empty: told by the checker's name
  std::string checkerProtocol;
  std::string keep;      // empty: nothing of a run kept
  std::string json;      // empty: no machine-readable report
  std::string html;      // empty: no report page
  std::string package;   // a problem package to judge its own submissions on
  bool verbose = false;  // with a package: a row per test too
  bool box = true;       // each test's solution in a box of its own
  // --env NAME=VALUE or NAME, in order: what the solution's environment
  // holds besides the judge's few (judge/solution_environment.h).
  std::vector<std::string> environment;
  // Which limits the command line gave: a package's own hold otherwise.
  bool cpuGiven = false, wallGiven = false, memoryGiven = false, outputGiven = false;
  bool help = false;
  bool version = false;
  // Not of the command line, but of how the judge was started: the name it
  // was called by, for its messages, and whether its rows take colours (a
  // terminal, and no NO_COLOR).
  std::string programName = "judge";
  bool colour = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is good
  // With no solution given: the command line is good after all when the
  // tests folder is a problem package (see packageError).
  bool packageCandidate = false;
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// Why these options do not fit judging a package, or empty when they do.
std::string packageError(const Options& options);

// The synopsis a wrong call shows, and what follows it in the help, the
// judge's name written "{name}" (cli/standard_answers.h).
extern const char SYNOPSIS[];
extern const char DESCRIPTION[];

}  // namespace judge
