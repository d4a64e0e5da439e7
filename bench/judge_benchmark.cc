// The judge's own cost, on 200 small tests (testgen's nine, generated again
// and again from the default sizes), against a plain loop that runs the
// solution and then the checker with a result file on each test, as a shell
// script would:
//   - judge --jobs 1 against the loop;
//   - judge --jobs 4 against four such loops side by side, a quarter of the
//     tests each (as xargs -P4 would run them);
//   - judge --no-box against the judge, which is what the box costs a test,
//     and the judge on one test against --no-box on it, which is what making
//     a box costs once per job.
// Medians of paired runs, alternately, and their ratios:
//   judge_benchmark BUILD_DIR DEFAULT_SIZES
// Figures are printed, never judged: a slow machine does not fail anything.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/run_process.h"

using bench::runProcess;

namespace {

constexpr int TESTS = 200;
constexpr int ROUNDS = 9;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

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
  fs::create_directories(dir + "/one");
  // testgen writes x_1 ... x_9; they are renumbered into one folder.
  for (int made = 0; made < TESTS; made += 9) {
    const std::string batch = dir + "/batch";
    fs::create_directories(batch);
    if (runProcess({build + "/testgen/testgen"}, sizes, "/dev/null", batch).status != 0) {
      std::fprintf(stderr, "testgen failed\n");
      return 1;
    }
    for (int n = 1; n <= 9 && made + n <= TESTS; ++n) {
      for (const char* kind : {".tst", ".ans"}) {
        fs::rename(batch + "/x_" + std::to_string(n) + kind,
                   dir + "/tests/x_" + std::to_string(made + n) + kind);
      }
    }
    fs::remove_all(batch);
  }
  for (const char* kind : {".tst", ".ans"}) {
    fs::copy_file(dir + "/tests/x_9" + kind, dir + "/one/x_1" + kind);
  }
  const std::string solution = build + "/solution/solution";
  const std::string checker = build + "/checker/checker";
  const std::string judge = build + "/judge/judge";

  // The loop over tests first..last, its files in a folder of its own.
  const auto loop = [&](int first, int last, const std::string& folder) {
    double seconds = 0;
    for (int n = first; n <= last; ++n) {
      const std::string test = dir + "/tests/x_" + std::to_string(n);
      seconds += runProcess({solution}, test + ".tst", folder + "/out.txt").seconds;
      seconds += runProcess({checker, test + ".tst", folder + "/out.txt", test + ".ans",
                             folder + "/result.txt"})
                     .seconds;
    }
    return seconds;
  };
  const auto timed = [](auto&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const auto judged = [&](std::vector<std::string> arguments) {
    std::vector<std::string> command{judge, "--checker", checker};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--", solution});
    const auto run = runProcess(command, "", dir + "/judge.txt");
    if (run.status != 0) {
      std::fprintf(stderr, "the judge did not accept: %s\n", run.err.c_str());
      std::exit(1);
    }
    return run.seconds;
  };

  std::vector<double> judge1, loop1, judge4, loop4, unboxed, one, oneUnboxed;
  for (int slot = 0; slot < 4; ++slot) fs::create_directories(dir + "/loop" + std::to_string(slot));
  for (int round = 0; round < ROUNDS; ++round) {
    judge1.push_back(judged({dir + "/tests"}));
    loop1.push_back(loop(1, TESTS, dir + "/loop0"));
    judge4.push_back(judged({"--jobs", "4", dir + "/tests"}));
    loop4.push_back(timed([&] {
      std::vector<std::thread> loops;
      for (int slot = 0; slot < 4; ++slot) {
        loops.emplace_back([&, slot] {
          loop(slot * TESTS / 4 + 1, (slot + 1) * TESTS / 4, dir + "/loop" + std::to_string(slot));
        });
      }
      for (std::thread& each : loops) each.join();
    }));
    unboxed.push_back(judged({"--no-box", dir + "/tests"}));
    one.push_back(judged({dir + "/one"}));
    oneUnboxed.push_back(judged({"--no-box", dir + "/one"}));
  }
  const double j1 = median(judge1), l1 = median(loop1), j4 = median(judge4), l4 = median(loop4);
  const double nb = median(unboxed);
  std::printf("judging %d small tests (medians of %d paired runs)\n", TESTS, ROUNDS);
  std::printf("  --jobs 1: judge %.3f s, plain loop %.3f s: %.2f times the loop\n", j1, l1,
              j1 / l1);
  std::printf("  --jobs 4: judge %.3f s, four loops side by side %.3f s: %.2f times\n", j4, l4,
              j4 / l4);
  std::printf("  the box, per test: %.3f ms (judge %.3f s against --no-box %.3f s)\n",
              (j1 - nb) / TESTS * 1000, j1, nb);
  std::printf("  making a box, once per job: %.2f ms (one test %.4f s against --no-box %.4f s)\n",
              (median(one) - median(oneUnboxed)) * 1000, median(one), median(oneUnboxed));
  fs::remove_all(dir);
  return 0;
}
