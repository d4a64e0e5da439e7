// The judge's own cost, on 1000 small tests (testgen's nine, generated
// again and again from the default sizes), against the tightest loops that
// do what it does on each test: the solution with standard input from the
// test and standard output to a file, then the checker with a result file
// (bench/tight_loop.h), once as a dash script and once in C with
// posix_spawn. For --jobs 1, 4 and as many as there are processors (nproc):
//   - the C loops and the dash loops, N side by side for --jobs N, each
//     with an N-th of the tests;
//   - judge --jobs N, every run boxed, and judge --jobs N --no-box.
// The tests, the loops' files and the judge's working folder lie in the
// temporary folder (TMPDIR); where that is no tmpfs, every way runs again
// with all of them in /dev/shm, which tells the judge's own cost from what
// the disk costs both it and the loops.
// Every way runs once in each round, in turn, so that a machine whose speed
// drifts slows all of them alike; a figure is the median of the rounds, and
// a ratio the median of the rounds' ratios. Last, the judge on one test
// against --no-box on it: what making a box costs once per job.
//   judge_benchmark BUILD_DIR DEFAULT_SIZES [TESTS [ROUNDS]]
// Figures are printed, never judged: a slow machine does not fail anything.
#include <linux/magic.h>
#include <sched.h>
#include <sys/statfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/run_process.h"
#include "bench/tight_loop.h"

using bench::runProcess;

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The processors this process may run on, as nproc counts them.
int processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

[[noreturn]] void failed(const char* what) {
  std::fprintf(stderr, "judge_benchmark: %s\n", what);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s BUILD_DIR DEFAULT_SIZES [TESTS [ROUNDS]]\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const std::string build = fs::absolute(argv[1]);
  const std::string sizes = fs::absolute(argv[2]);
  const int tests = argc > 3 ? std::atoi(argv[3]) : 1000;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 5;
  if (tests < 1 || rounds < 1) failed("TESTS and ROUNDS are whole numbers from 1");
  const std::string temporary = fs::temp_directory_path();
  const auto fileSystem = [](const std::string& path) {
    struct statfs info {};
    return ::statfs(path.c_str(), &info) == 0 ? info.f_type : 0;
  };
  std::vector<std::string> places{temporary};
  if (fileSystem(temporary) != TMPFS_MAGIC && fileSystem("/dev/shm") == TMPFS_MAGIC) {
    places.push_back("/dev/shm");
  }
  const std::string dir = temporary + "/kit-judge-benchmark";
  fs::remove_all(dir);
  fs::create_directories(dir + "/tests");
  fs::create_directories(dir + "/one");
  // testgen writes x_1 ... x_9; they are renumbered into one folder.
  for (int made = 0; made < tests; made += 9) {
    const std::string batch = dir + "/batch";
    fs::create_directories(batch);
    if (runProcess({build + "/testgen/testgen"}, sizes, "/dev/null", batch).status != 0) {
      failed("testgen failed");
    }
    for (int n = 1; n <= 9 && made + n <= tests; ++n) {
      for (const char* kind : {".tst", ".ans"}) {
        fs::rename(batch + "/x_" + std::to_string(n) + kind,
                   dir + "/tests/x_" + std::to_string(made + n) + kind);
      }
    }
    fs::remove_all(batch);
  }
  for (const char* kind : {".tst", ".ans"}) {
    fs::copy_file(dir + "/tests/x_" + std::to_string(std::min(tests, 9)) + kind,
                  dir + "/one/x_1" + kind);
  }
  // Each place's own copy of the tests, the loops' folders and the script.
  std::vector<bench::LoopSetting> loops;
  for (const std::string& place : places) {
    const std::string folder = place + "/kit-judge-benchmark";
    if (folder != dir) {
      fs::remove_all(folder);
      fs::create_directories(folder);
      fs::copy(dir + "/tests", folder + "/tests", fs::copy_options::recursive);
    }
    fs::create_directories(folder + "/loops");
    bench::LoopSetting setting;
    setting.solution = build + "/solution/solution";
    setting.checker = build + "/checker/checker";
    setting.tests = folder + "/tests";
    setting.count = tests;
    setting.scratch = folder + "/loops";
    setting.dash = folder + "/loop.sh";
    if (!bench::writeDashLoop(setting.dash)) failed("cannot write the dash loop");
    loops.push_back(setting);
  }
  const std::string judge = build + "/judge/judge";
  // The judge's wall seconds, its working folder in the place given.
  const auto judged = [&](std::vector<std::string> arguments, const std::string& place) {
    std::vector<std::string> command{"env", "TMPDIR=" + place, judge, "--checker",
                                     loops[0].checker};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"--", loops[0].solution});
    const auto run = runProcess(command, "", dir + "/judge.txt");
    if (run.status != 0) {
      std::fprintf(stderr, "the judge did not accept: %s\n", run.err.c_str());
      std::exit(1);
    }
    return run.seconds;
  };

  std::vector<int> jobs{1, 4, processors()};
  std::sort(jobs.begin(), jobs.end());
  jobs.erase(std::unique(jobs.begin(), jobs.end()), jobs.end());
  enum Way { cLoop, dashLoop, boxed, unboxed, wayCount };
  const char* const names[wayCount] = {"C posix_spawn loop", "dash loop", "judge",
                                       "judge --no-box"};
  // seconds[place][N][way][round]
  std::vector<std::map<int, std::vector<std::vector<double>>>> seconds(places.size());
  for (auto& of : seconds) {
    for (int n : jobs) of[n].assign(wayCount, {});
  }
  std::vector<double> one, oneUnboxed;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t at = 0; at < places.size(); ++at) {
      const bench::LoopSetting& setting = loops[at];
      for (int n : jobs) {
        const std::string count = std::to_string(n);
        auto& of = seconds[at][n];
        of[cLoop].push_back(bench::cLoops(setting, n));
        of[dashLoop].push_back(bench::dashLoops(setting, n));
        if (of[cLoop].back() < 0 || of[dashLoop].back() < 0) failed("a loop failed");
        of[boxed].push_back(judged({"--jobs", count, setting.tests}, places[at]));
        of[unboxed].push_back(judged({"--jobs", count, "--no-box", setting.tests}, places[at]));
      }
    }
    one.push_back(judged({dir + "/one"}, temporary));
    oneUnboxed.push_back(judged({"--no-box", dir + "/one"}, temporary));
  }

  std::printf("judging %d small tests: medians of %d rounds, every way once in each\n", tests,
              rounds);
  for (std::size_t at = 0; at < places.size(); ++at) {
    auto& of = seconds[at];
    // The median of way's seconds over other's, round by round.
    const auto ratio = [&](int n, Way way, Way other) {
      std::vector<double> each;
      for (int round = 0; round < rounds; ++round) {
        each.push_back(of[n][way][static_cast<std::size_t>(round)] /
                       of[n][other][static_cast<std::size_t>(round)]);
      }
      return median(each);
    };
    std::printf("every file in %s\n", places[at].c_str());
    for (int n : jobs) {
      const std::string title =
          "--jobs " + std::to_string(n) +
          (n == 1 ? ", one loop" : ", " + std::to_string(n) + " loops side by side");
      std::printf("%-36s %7s  %9s  %10s  %17s\n", title.c_str(), "seconds", "ms a test",
                  n == 1 ? "/ C loop" : "/ C loops", n == 1 ? "/ dash loop" : "/ dash loops");
      for (int way = 0; way < wayCount; ++way) {
        const double taken = median(of[n][way]);
        std::printf("  %-34s %7.3f  %9.3f  %10.2f  %17.2f\n", names[way], taken,
                    taken / tests * 1000, ratio(n, static_cast<Way>(way), cLoop),
                    ratio(n, static_cast<Way>(way), dashLoop));
      }
    }
    for (int n : jobs) {
      if (n == 1) continue;
      const auto speedUp = [&](Way way) { return median(of[1][way]) / median(of[n][way]); };
      std::printf(
          "from --jobs 1 to --jobs %d: the judge %.2f times faster, --no-box %.2f, %d C "
          "loops %.2f, %d dash loops %.2f\n",
          n, speedUp(boxed), speedUp(unboxed), n, speedUp(cLoop), n, speedUp(dashLoop));
    }
    std::printf(
        "the judge over the C loop, per test with --jobs 1: %.3f ms boxed, %.3f ms --no-box\n",
        (median(of[1][boxed]) - median(of[1][cLoop])) / tests * 1000,
        (median(of[1][unboxed]) - median(of[1][cLoop])) / tests * 1000);
  }
  std::printf("making a box, once per job: %.2f ms (one test %.4f s against --no-box %.4f s)\n",
              (median(one) - median(oneUnboxed)) * 1000, median(one), median(oneUnboxed));
  for (const std::string& place : places) fs::remove_all(place + "/kit-judge-benchmark");
  return 0;
}
