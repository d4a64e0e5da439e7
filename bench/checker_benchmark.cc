// Speed and memory of the release checker, against cat on the same file:
//   checker_benchmark CHECKER [MEBIBYTES]
// 1. a contestant output of "17" and MEBIBYTES (default 1024) of blanks,
//    answer 17: the best wall time of several runs of the checker and of
//    `cat FILE > /dev/null`, alternately, and the checker's peak resident
//    memory;
// 2. an ordinary small test: the instructions of the whole checker process,
//    counted by valgrind's callgrind, when valgrind is installed.
// Figures are printed, never judged: a slow machine does not fail anything.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Run {
  int status = -1;
  double seconds = 0;
  long maxResidentKiB = 0;
  std::string err;
};

// Runs argv with standard output to /dev/null and standard error captured.
Run runProcess(const std::vector<std::string>& argv) {
  char errPath[] = "/tmp/kit-bench-err-XXXXXX";
  const int errFd = ::mkstemp(errPath);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    ::dup2(errFd, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.maxResidentKiB = usage.ru_maxrss;
  std::ifstream in(errPath);
  std::stringstream text;
  text << in.rdbuf();
  run.err = text.str();
  ::close(errFd);
  ::unlink(errPath);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CHECKER [MEBIBYTES]\n", argv[0]);
    return 2;
  }
  const std::string checker = std::filesystem::absolute(argv[1]);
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
  double bestCat = 1e9, bestChecker = 1e9;
  long peakKiB = 0;
  runProcess({"cat", out});  // into the page cache
  for (int round = 0; round < 5; ++round) {
    const Run cat = runProcess({"cat", out});
    const Run check = runProcess({checker, in, out, ans});
    if (check.status != 0) {
      std::fprintf(stderr, "the checker did not accept: status %d, %s\n", check.status,
                   check.err.c_str());
      return 1;
    }
    bestCat = std::min(bestCat, cat.seconds);
    bestChecker = std::min(bestChecker, check.seconds);
    peakKiB = std::max(peakKiB, check.maxResidentKiB);
  }
  std::printf("  cat:     %.3f s (best of 5)\n", bestCat);
  std::printf("  checker: %.3f s (best of 5), %.2f times cat's wall time\n", bestChecker,
              bestChecker / bestCat);
  std::printf("  checker peak resident memory: %.2f MiB\n", peakKiB / 1024.0);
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
