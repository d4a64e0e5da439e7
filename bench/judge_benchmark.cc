// The judge's own cost: the nine default tests judged by the release judge,
// against a plain loop that runs the solution and then the checker with a
// result file on each test, as a shell script would. The best of ten runs
// of each, alternately, and their ratio:
//   judge_benchmark BUILD_DIR DEFAULT_SIZES
// Figures are printed, never judged: a slow machine does not fail anything.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/run_process.h"

using bench::runProcess;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s BUILD_DIR DEFAULT_SIZES\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const std::string build = fs::absolute(argv[1]);
  const std::string sizes = fs::absolute(argv[2]);
  const std::string dir = fs::temp_directory_path() / "kit-judge-benchmark";
  fs::remove_all(dir);
  fs::create_directories(dir + "/tests");
  if (runProcess({build + "/testgen/testgen"}, sizes, "/dev/null", dir + "/tests").status != 0) {
    std::fprintf(stderr, "testgen failed\n");
    return 1;
  }
  const std::string solution = build + "/solution/solution";
  const std::string checker = build + "/checker/checker";
  double bestJudge = 1e9, bestLoop = 1e9;
  for (int round = 0; round < 10; ++round) {
    const auto judged =
        runProcess({build + "/judge/judge", "--checker", checker, dir + "/tests", "--", solution});
    if (judged.status != 0) {
      std::fprintf(stderr, "the judge did not accept: %s\n", judged.err.c_str());
      return 1;
    }
    bestJudge = std::min(bestJudge, judged.seconds);
    double loop = 0;
    for (int n = 1; n <= 9; ++n) {
      const std::string test = dir + "/tests/x_" + std::to_string(n);
      loop += runProcess({solution}, test + ".tst", dir + "/out.txt").seconds;
      loop +=
          runProcess({checker, test + ".tst", dir + "/out.txt", test + ".ans", dir + "/result.txt"})
              .seconds;
    }
    bestLoop = std::min(bestLoop, loop);
  }
  std::printf("judging the nine default tests\n");
  std::printf("  plain loop of solution and checker: %.4f s (best of 10)\n", bestLoop);
  std::printf("  judge:                              %.4f s (best of 10), %.2f times the loop\n",
              bestJudge, bestJudge / bestLoop);
  fs::remove_all(dir);
  return 0;
}
