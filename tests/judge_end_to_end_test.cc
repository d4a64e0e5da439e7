// The whole kit on one machine: testgen writes a test set, the judge runs a
// solution on it under limits and checks every output with the real checker.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <thread>

#include "tests/support/process.h"

using testing_support::readFile;
using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

const std::string JUDGE = JUDGE_PATH;
const std::string TESTGEN = TESTGEN_PATH;
const std::string SOLUTION = SOLUTION_PATH;
const std::string FIXTURE = FIXTURE_SOLUTION_PATH;
const std::string CHECKER = CHECKER_PATH;

// Whether the process whose pid the file holds still runs: gone, or dead and
// waiting for init to reap it, is not running.
bool stillRunning(const std::string& pidFile) {
  const std::string pid = readFile(pidFile);
  EXPECT_GT(pid.size(), 1u) << "no pid in " << pidFile;
  if (pid.size() < 2) return false;
  const std::string stat = readFile("/proc/" + pid.substr(0, pid.size() - 1) + "/stat");
  const std::size_t state = stat.rfind(") ");
  return !stat.empty() && (state == std::string::npos || stat[state + 2] != 'Z');
}

// A kill is sent before the judge ends; a busy machine may take a moment to
// carry it out.
bool endsSoon(const std::string& pidFile) {
  for (int i = 0; i < 200 && stillRunning(pidFile); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !stillRunning(pidFile);
}

class JudgeTest : public ::testing::Test {
 protected:
  // Generates the tests of these sizes into the folder tests/.
  void generate(const std::string& sizes) {
    ::mkdir(dir.file("tests").c_str(), 0755);
    RunOptions options;
    options.workingDirectory = dir.file("tests");
    options.standardInput = sizes;
    ASSERT_EQ(0, run(TESTGEN, {}, options).exitStatus);
  }

  // One test only, to keep slow verdicts quick.
  void generateOne() {
    generate("4\n");
    for (int n = 2; n <= 9; ++n) {
      ::unlink(dir.file("tests/x_" + std::to_string(n) + ".tst").c_str());
      ::unlink(dir.file("tests/x_" + std::to_string(n) + ".ans").c_str());
    }
  }

  RunResult judge(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--checker", CHECKER});
    return run(JUDGE, arguments);
  }

  // The verdict column of each row.
  static std::vector<std::string> verdicts(const std::string& out) {
    std::vector<std::string> labels;
    const std::regex row("^x_[0-9]+ +([A-Za-z]+[-0-9]*)");
    std::smatch match;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (std::regex_search(line, match, row)) labels.push_back(match[1]);
    }
    return labels;
  }

  TempDir dir;
};

TEST_F(JudgeTest, AcceptsTheReferenceSolutionOnTheDefaultTests) {
  generate(readFile(DEFAULT_SIZES));
  RunResult result = judge({dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_EQ(std::vector<std::string>(9, "ok"), verdicts(result.out)) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("9 tests: 9 ok - all accepted"));
  EXPECT_EQ(std::string::npos, result.out.find('\x1b'));  // no colours into a pipe
}

// Started with its standard input and output closed, the judge must not let
// a file it opens take their place; its exit status still tells the verdict.
TEST_F(JudgeTest, JudgesAlikeWithItsStandardDescriptorsClosed) {
  generate(readFile(DEFAULT_SIZES));
  std::vector<std::string> before;
  for (int n = 1; n <= 9; ++n) before.push_back(dir.read("tests/x_" + std::to_string(n) + ".tst"));
  RunOptions options;
  options.closedDescriptors = {0, 1};
  RunResult result = run(JUDGE, {"--checker", CHECKER, dir.file("tests"), "--", SOLUTION}, options);
  EXPECT_EQ(0, result.exitStatus) << result.err;
  EXPECT_EQ("", result.err);
  for (int n = 1; n <= 9; ++n)
    EXPECT_EQ(before[n - 1], dir.read("tests/x_" + std::to_string(n) + ".tst")) << n;
}

TEST_F(JudgeTest, TheReferenceSolutionAgreesWithTheGenerator) {
  for (const std::string sizes :
       {"0\n100\n-1\n1\n2\n", "100\n100\n100\n99\n", "17\n3\n0\n64\n8\n31\n5\n77\n12\n"}) {
    generate(sizes);
    for (int n = 1; n <= 9; ++n) {
      const std::string name = dir.file("tests/x_" + std::to_string(n));
      RunOptions options;
      options.standardInput = readFile(name + ".tst");
      RunResult answer = run(SOLUTION, {}, options);
      EXPECT_EQ(0, answer.exitStatus) << answer.err;
      std::string expected = readFile(name + ".ans");
      expected.replace(expected.size() - 2, 2, "\n");
      EXPECT_EQ(expected, answer.out) << sizes << " test " << n;
    }
  }
}

TEST_F(JudgeTest, TheReferenceSolutionRefusesWhatIsNotATest) {
  for (const std::string test :
       {"", "x\n", "2\r\n0 1 \r\n0 0 \r\n\r\n1 2 \r\n", "2\r\n0 1 \r\n1 0 \r\n\r\n1 4 \r\n",
        "1\r\n0 \r\n\r\n1 \r\n9\r\n", "101\r\n"}) {
    RunOptions options;
    options.standardInput = test;
    RunResult result = run(SOLUTION, {}, options);
    EXPECT_EQ(1, result.exitStatus) << test;
    EXPECT_EQ("", result.out);
    EXPECT_NE(std::string::npos, result.err.find("not a test of this problem")) << result.err;
  }
}

TEST_F(JudgeTest, ReportsEveryWayASolutionCanFail) {
  generateOne();
  const struct {
    const char* mode;
    const char* verdict;
    const char* comment;
  } cases[] = {
      {"wrong", "WA", ""},
      {"more", "PE", "Лишняя информация в выходном файле"},
      {"nothing", "PE", "Неожиданный конец файла, ожидалось целое число"},
      {"crash", "RE", "signal 11 (SIGSEGV)"},
      {"exit3", "RE", "exit status 3"},
      {"memory", "ML", "memory over 64 MiB, killed"},
  };
  for (const auto& c : cases) {
    RunResult result = judge({"--memory-limit", "64", dir.file("tests"), "--", FIXTURE, c.mode});
    EXPECT_EQ(1, result.exitStatus) << c.mode << result.out << result.err;
    EXPECT_EQ(std::vector<std::string>{c.verdict}, verdicts(result.out)) << result.out;
    EXPECT_NE(std::string::npos, result.out.find(c.comment)) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("NOT accepted")) << result.out;
  }
}

TEST_F(JudgeTest, KillsASolutionThatRunsOverWithItsChildren) {
  generateOne();
  // On a busy machine a spinning solution may reach the wall limit before
  // its CPU limit; either is a time limit.
  const struct {
    const char* mode;
    const char* wallLimit;
    const char* comment;
  } cases[] = {{"loop", "2", "time over"}, {"sleep", "1", "wall-clock time over 1 s, killed"}};
  for (const auto& c : cases) {
    const std::string pidFile = dir.file("child.pid");
    const auto start = std::chrono::steady_clock::now();
    RunResult result = judge({"--cpu-limit", "0.5", "--wall-limit", c.wallLimit, dir.file("tests"),
                              "--", FIXTURE, c.mode, pidFile});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(1, result.exitStatus) << result.err;
    EXPECT_EQ(std::vector<std::string>{"TL"}, verdicts(result.out)) << result.out;
    EXPECT_NE(std::string::npos, result.out.find(c.comment)) << result.out;
    EXPECT_LT(seconds, std::stod(c.wallLimit) + 1.5);  // the wall limit and a small margin
    if (std::string(c.mode) == "loop") {
      EXPECT_TRUE(endsSoon(pidFile)) << "the solution's child is still running";
    }
  }
}

TEST_F(JudgeTest, AnInterruptedJudgeTakesTheSolutionWithIt) {
  generateOne();
  const std::string pidFile = dir.file("child.pid");
  RunOptions options;
  testing_support::InteractiveProcess judging(
      JUDGE, {"--checker", CHECKER, dir.file("tests"), "--", FIXTURE, "loop", pidFile}, options);
  ASSERT_TRUE(judging.readUntil("comment\n"));
  for (int i = 0; i < 500 && readFile(pidFile).size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(stillRunning(pidFile));
  judging.signal(SIGINT);
  RunResult result = judging.wait();
  EXPECT_EQ(128 + SIGINT, result.exitStatus);
  EXPECT_TRUE(endsSoon(pidFile)) << "the solution is still running";
}

TEST_F(JudgeTest, GivesInputAndTakesOutputThroughFilesWhenAsked) {
  generate("5\n6\n");
  RunResult result = judge({"--files", dir.file("tests"), "--", FIXTURE, "files"});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_EQ(std::vector<std::string>(9, "ok"), verdicts(result.out));
}

TEST_F(JudgeTest, AFailedCheckIsNeverAccepted) {
  generate("5\n");
  // A broken answer file: the checker fails, and says why.
  dir.write("tests/x_1.ans", "1.5\r\n");
  RunResult broken = judge({dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(1, broken.exitStatus);
  EXPECT_EQ("FAIL", verdicts(broken.out).at(0)) << broken.out;
  EXPECT_NE(std::string::npos,
            broken.out.find("check failed: checker exit status 5: ОШИБКА Вместо \"1.5\""))
      << broken.out;

  // Checkers that exit 0 but leave no result file, or one that does not
  // parse.
  generate("5\n");
  for (const std::string script : {"#!/bin/sh\nexit 0\n", "#!/bin/sh\nprintf 'ok\\n' > \"$4\"\n",
                                   "#!/bin/sh\nprintf '.Result Number = 0\\n' > \"$4\"\n"}) {
    const std::string fake = dir.write("fake-checker", script);
    ::chmod(fake.c_str(), 0755);
    RunResult result = run(JUDGE, {"--checker", fake, dir.file("tests"), "--", SOLUTION});
    EXPECT_EQ(1, result.exitStatus) << script;
    EXPECT_EQ(std::vector<std::string>(9, "FAIL"), verdicts(result.out)) << result.out;
  }
}

TEST_F(JudgeTest, ItsOwnErrorsAreStatus2) {
  generate("1\n");
  ::mkdir(dir.file("empty").c_str(), 0755);
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{dir.file("missing"), "--", SOLUTION}, "judge: no tests folder"},
      {{dir.file("empty"), "--", SOLUTION}, "judge: no tests (x_N.tst) in"},
      {{dir.file("tests"), "--", dir.file("no-such-solution")}, "judge: cannot start the solution"},
      {{dir.file("tests"), "--", "no-such-program-anywhere"}, "judge: cannot start the solution"},
      {{"--cpu-limit", "fast", dir.file("tests"), "--", SOLUTION}, "judge: --cpu-limit takes"},
      {{dir.file("tests")}, "judge: no '--' before the solution"},
  };
  for (const auto& c : cases) {
    RunResult result = judge(c.arguments);
    EXPECT_EQ(2, result.exitStatus) << c.message;
    EXPECT_NE(std::string::npos, result.err.find(c.message)) << result.err;
  }
  RunResult help = run(JUDGE, {"--help"});
  EXPECT_EQ(0, help.exitStatus);
  EXPECT_NE(std::string::npos, help.out.find("not a security sandbox"));
}

}  // namespace
