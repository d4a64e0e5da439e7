// Speed and memory of the release checker, against cat on the same file:
//   checker_benchmark CHECKER_DIR [MEBIBYTES]
// 1. a contestant output of "17" and MEBIBYTES (default 1024) of blanks,
//    answer 17: the best wall time of several runs of each protocol's
//    checker (checker, checker-icpc with the output on standard input,
//    checker-cms) and of `cat FILE > /dev/null`, alternately, and each one's
//    peak resident memory;
// 2. an ordinary small test: the instructions of the whole checker process,
//    counted by valgrind's callgrind, when valgrind is installed.
// Figures are printed, never judged: a slow machine does not fail anything.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/run_process.h"

using bench::Run;
using bench::runProcess;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CHECKER_DIR [MEBIBYTES]\n", argv[0]);
    return 2;
  }
  const std::string programs = std::filesystem::absolute(argv[1]);
  const std::string checker = programs + "/checker";
  const long mebibytes = argc > 2 ? std::atol(argv[2]) : 1024;
  const std::string dir = std::filesystem::temp_directory_path() / "kit-checker-benchmark";
  std::filesystem::create_directories(dir);
  const std::string in = dir + "/in.txt", out = dir + "/out.txt", ans = dir + "/ans.txt";
  std::ofstream(in) << "3\r\n";
  std::ofstream(ans) << "17\r\n";
  {
    std::ofstream big(out, std::ios::binary);
    big << "17";
    std::string block(1 << 20, ' ');
    for (std::size_t i = 78; i + 2 < block.size(); i += 80) {
      block[i] = '\r';
      block[i + 1] = '\n';
      block[i + 2] = '\t';
    }
    for (long i = 0; i < mebibytes; ++i) big.write(block.data(), static_cast<long>(block.size()));
  }

  std::printf("huge output: \"17\" and %ld MiB of blanks\n", mebibytes);
  const std::string feedback = dir + "/feedback";
  std::filesystem::create_directories(feedback);
  struct Protocol {
    const char* name;
    std::vector<std::string> argv;
    std::string input;
    int accepted;
    double best = 1e9;
    long peakKiB = 0;
  } protocols[] = {
      {"checker", {checker, in, out, ans}, "", 0},
      {"checker-icpc", {programs + "/checker-icpc", in, ans, feedback}, out, 42},
      {"checker-cms", {programs + "/checker-cms", in, ans, out}, "", 0},
  };
  double bestCat = 1e9;
  runProcess({"cat", out});  // into the page cache
  for (int round = 0; round < 5; ++round) {
    bestCat = std::min(bestCat, runProcess({"cat", out}).seconds);
    for (Protocol& p : protocols) {
      const Run check = runProcess(p.argv, p.input);
      if (check.status != p.accepted) {
        std::fprintf(stderr, "%s did not accept: status %d, %s\n", p.name, check.status,
                     check.err.c_str());
        return 1;
      }
      p.best = std::min(p.best, check.seconds);
      p.peakKiB = std::max(p.peakKiB, check.maxResidentKiB);
    }
  }
  std::printf("  cat:          %.3f s (best of 5)\n", bestCat);
  for (const Protocol& p : protocols) {
    std::printf("  %-13s %.3f s (best of 5), %.2f times cat's wall time, peak memory %.2f MiB\n",
                (std::string(p.name) + ":").c_str(), p.best, p.best / bestCat, p.peakKiB / 1024.0);
  }
  std::filesystem::remove(out);

  std::ofstream(out) << "17\r\n";
  const Run counted = runProcess(
      {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", checker, in, out, ans});
  std::smatch match;
  if (std::regex_search(counted.err, match, std::regex("Collected : ([0-9]+)"))) {
    const double instructions = std::stod(match[1]);
    std::printf("small test: %.0f instructions for the whole process (%.2f million)\n",
                instructions, instructions / 1e6);
  } else {
    std::printf("small test: valgrind not available, instructions not counted\n");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
