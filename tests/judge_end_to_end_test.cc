// The whole kit on one machine: testgen writes a test set, the judge runs a
// solution on it under limits and checks every output with the real checker.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/test_set.h"
#include "tests/support/verdicts.h"

using testing_support::keepFirstTests;
using testing_support::readFile;
using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::verdicts;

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
  const auto state = testing_support::processState(pid.substr(0, pid.size() - 1));
  return state && *state != 'Z';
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
    keepFirstTests(dir.file("tests"), 1);
  }

  RunResult judge(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--checker", CHECKER});
    return run(JUDGE, arguments);
  }

  TempDir dir;
};

TEST_F(JudgeTest, AcceptsTheReferenceSolutionOnTheDefaultTests) {
  generate(readFile(DEFAULT_SIZES));
  RunResult result = judge({dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_EQ(std::vector<std::string>(9, "ok"), verdicts(result.out)) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("9 tests: 9 ok - all accepted"));
  EXPECT_TRUE(std::regex_search(result.out, std::regex("\nslowest: x_[1-9], [0-9.]+ s CPU, "
                                                       "[0-9.]+ s wall\n")))
      << result.out;
  EXPECT_EQ(std::string::npos, result.out.find('\x1b'));  // no colours into a pipe
  EXPECT_EQ(std::string::npos, result.out.find('\r'));    // nor a line of progress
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
      {"wrong", "WA", "output -1, answer "},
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
    // Without a box, whose processes could write no pid here: the limits
    // are the ones a machine without boxes has.
    RunResult result = judge({"--no-box", "--cpu-limit", "0.5", "--wall-limit", c.wallLimit,
                              dir.file("tests"), "--", FIXTURE, c.mode, pidFile});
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

TEST_F(JudgeTest, AnInterruptedJudgeTakesTheSolutionWithItAndCleansUp) {
  generateOne();
  const std::string pidFile = dir.file("child.pid");
  // The judge's working folder goes under a TMPDIR of the test's own.
  const std::string tmp = dir.file("tmp");
  ::mkdir(tmp.c_str(), 0755);
  const char* saved = std::getenv("TMPDIR");
  const std::string previous = saved ? saved : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  RunOptions options;
  testing_support::InteractiveProcess judging(
      JUDGE, {"--no-box", "--checker", CHECKER, dir.file("tests"), "--", FIXTURE, "loop", pidFile},
      options);
  saved ? ::setenv("TMPDIR", previous.c_str(), 1) : ::unsetenv("TMPDIR");
  ASSERT_TRUE(judging.readUntil("comment\n"));
  for (int i = 0; i < 500 && readFile(pidFile).size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(stillRunning(pidFile));
  judging.signal(SIGINT);
  RunResult result = judging.wait();
  EXPECT_EQ(128 + SIGINT, result.exitStatus);
  EXPECT_TRUE(endsSoon(pidFile)) << "the solution is still running";
  EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the working folder was left behind";
}

TEST_F(JudgeTest, GivesInputAndTakesOutputThroughFilesWhenAsked) {
  generate("5\n6\n");
  RunResult result = judge({"--files", dir.file("tests"), "--", FIXTURE, "files"});
  EXPECT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_EQ(std::vector<std::string>(9, "ok"), verdicts(result.out));
}

// A check that failed is the judge's own failure, never a verdict on the
// solution: the row and the summary say so, and so does the exit status.
TEST_F(JudgeTest, AFailedCheckIsNeverAccepted) {
  generate("5\n");
  // A broken answer file: the checker fails, and says why.
  dir.write("tests/x_1.ans", "1.5\r\n");
  RunResult broken = judge({dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(2, broken.exitStatus);
  EXPECT_EQ("FAIL", verdicts(broken.out).at(0)) << broken.out;
  EXPECT_NE(std::string::npos, broken.out.find("judge failed: the check failed: checker exit "
                                               "status 5: ОШИБКА Вместо \"1.5\""))
      << broken.out;
  EXPECT_NE(std::string::npos,
            broken.out.find("9 tests: 1 FAIL, 8 ok - NOT judged: the judge failed on x_1\n"))
      << broken.out;
  EXPECT_EQ("judge: could not judge x_1: its row says why\n", broken.err);

  // Checkers that exit 0 but leave no result file, or one that does not
  // parse.
  generate("5\n");
  for (const std::string script : {"#!/bin/sh\nexit 0\n", "#!/bin/sh\nprintf 'ok\\n' > \"$4\"\n",
                                   "#!/bin/sh\nprintf '.Result Number = 0\\n' > \"$4\"\n"}) {
    const std::string fake = dir.write("fake-checker", script);
    ::chmod(fake.c_str(), 0755);
    RunResult result = run(JUDGE, {"--checker", fake, dir.file("tests"), "--", SOLUTION});
    EXPECT_EQ(2, result.exitStatus) << script;
    EXPECT_EQ(std::vector<std::string>(9, "FAIL"), verdicts(result.out)) << result.out;
    EXPECT_NE(std::string::npos,
              result.out.find("9 tests: 9 FAIL - NOT judged: the judge failed on x_1, x_2, x_3, "
                              "x_4, x_5, x_6, x_7, x_8, x_9\n"))
        << result.out;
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
  EXPECT_NE(std::string::npos, help.out.find("no security sandbox"));
}

// A solution is the whole tree it starts: its children's CPU time and memory
// count, and nothing it starts, in a session of its own or not, outlives the
// test.
TEST_F(JudgeTest, TheLimitsHoldForEveryProcessTheSolutionStarts) {
  generateOne();
  RunResult memory =
      judge({"--memory-limit", "64", dir.file("tests"), "--", FIXTURE, "child-memory"});
  EXPECT_EQ(std::vector<std::string>{"ML"}, verdicts(memory.out)) << memory.out;
  EXPECT_NE(std::string::npos, memory.out.find("memory over 64 MiB, killed")) << memory.out;

  RunResult spinners = judge(
      {"--cpu-limit", "0.5", "--wall-limit", "30", dir.file("tests"), "--", FIXTURE, "spinners"});
  EXPECT_EQ(std::vector<std::string>{"TL"}, verdicts(spinners.out)) << spinners.out;
  EXPECT_NE(std::string::npos, spinners.out.find("CPU time over 0.5 s, killed")) << spinners.out;

  const std::string pidFile = dir.file("grandchild.pid");
  RunResult escape = judge({"--no-box", dir.file("tests"), "--", FIXTURE, "escape", pidFile});
  EXPECT_EQ(std::vector<std::string>{"ok"}, verdicts(escape.out)) << escape.out;
  EXPECT_FALSE(stillRunning(pidFile)) << "a grandchild in its own session outlived the test";
}

TEST_F(JudgeTest, AnOutputOverTheLimitIsStoppedByTheKernel) {
  generateOne();
  for (const char* mode : {"printer", "fallocate"}) {
    RunResult result = judge(
        {"--output-limit", "1", "--wall-limit", "30", dir.file("tests"), "--", FIXTURE, mode});
    EXPECT_EQ(1, result.exitStatus) << mode;
    EXPECT_EQ(std::vector<std::string>{"OL"}, verdicts(result.out)) << mode << result.out;
    EXPECT_NE(std::string::npos, result.out.find("output over 1 MiB")) << result.out;
  }
}

// With SIGCHLD inherited as ignored, the kernel would reap the solution and
// its status be lost: a wrong exit must still be seen.
TEST_F(JudgeTest, AStatusIsNeverLostNorMadeUp) {
  generateOne();
  RunOptions options;
  options.ignoredSignals = {SIGCHLD};
  RunResult result =
      run(JUDGE, {"--checker", CHECKER, dir.file("tests"), "--", FIXTURE, "right-exit3"}, options);
  EXPECT_EQ(1, result.exitStatus) << result.err;
  EXPECT_EQ(std::vector<std::string>{"RE"}, verdicts(result.out)) << result.out;
  EXPECT_NE(std::string::npos, result.out.find("exit status 3")) << result.out;

  RunResult complaint = judge({dir.file("tests"), "--", FIXTURE, "complain"});
  EXPECT_NE(std::string::npos, complaint.out.find("RE       ")) << complaint.out;
  EXPECT_NE(std::string::npos, complaint.out.find("exit status 2: something went wrong"))
      << complaint.out;
}

// What the judge could not do is its own failure, naming the step and the
// file: never RE, never ok.
TEST_F(JudgeTest, ItsOwnFailuresOnATestAreNeverBlamedOnTheSolution) {
  generate("3\n3\n");
  ::unlink(dir.file("tests/x_1.tst").c_str());
  ::mkdir(dir.file("tests/x_1.tst").c_str(), 0755);
  ::unlink(dir.file("tests/x_2.tst").c_str());
  ASSERT_EQ(0, ::symlink(dir.file("nowhere").c_str(), dir.file("tests/x_2.tst").c_str()));
  for (const bool files : {false, true}) {
    std::vector<std::string> arguments = {dir.file("tests"), "--", files ? FIXTURE : SOLUTION};
    if (files) {
      arguments.insert(arguments.begin(), "--files");
      arguments.push_back("files");
    }
    RunResult result = judge(arguments);
    EXPECT_EQ(2, result.exitStatus) << result.err;
    EXPECT_EQ("judge: could not judge x_1, x_2: their rows say why\n", result.err);
    const auto labels = verdicts(result.out);
    ASSERT_EQ(9u, labels.size()) << result.out;
    EXPECT_EQ("FAIL", labels[0]) << result.out;
    EXPECT_EQ("FAIL", labels[1]) << result.out;
    EXPECT_EQ("ok", labels[2]) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("judge failed: ")) << result.out;
    EXPECT_NE(std::string::npos, result.out.find(dir.file("tests/x_1.tst"))) << result.out;
  }
  // More output allowed than the disk holds: no test can be judged fairly.
  ::rmdir(dir.file("tests/x_1.tst").c_str());
  ::unlink(dir.file("tests/x_2.tst").c_str());
  generate("3\n");
  RunResult full = judge({"--output-limit", "999999", dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(2, full.exitStatus) << full.err;
  EXPECT_EQ(std::vector<std::string>(9, "FAIL"), verdicts(full.out)) << full.out;
  EXPECT_NE(std::string::npos, full.out.find("less than the output limit")) << full.out;
}

TEST_F(JudgeTest, ALimitThatRoundsToNothingIsAUsageError) {
  generateOne();
  for (const std::vector<std::string>& limit : {std::vector<std::string>{"--memory-limit", "1e-7"},
                                                {"--cpu-limit", "0.0001"},
                                                {"--output-limit", "0"},
                                                {"--jobs", "0"},
                                                {"--jobs", "2.5"}}) {
    std::vector<std::string> arguments = limit;
    arguments.insert(arguments.end(), {dir.file("tests"), "--", SOLUTION});
    RunResult result = judge(arguments);
    EXPECT_EQ(2, result.exitStatus) << limit[0] << " " << limit[1];
    EXPECT_NE(std::string::npos, result.err.find("judge: " + limit[0])) << result.err;
  }
}

TEST_F(JudgeTest, SideBySideTheRowsKeepTheirOrderAndTheJsonHoldsThemAll) {
  generate("5\n");
  dir.write("tests/x_3.ans", "12345\r\n");  // a wrong answer in the middle
  RunResult one = judge({"--json", dir.file("one.json"), dir.file("tests"), "--", SOLUTION});
  RunResult four =
      judge({"--jobs", "4", "--json", dir.file("four.json"), dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(1, four.exitStatus);
  EXPECT_EQ(verdicts(one.out), verdicts(four.out));
  EXPECT_EQ("WA", verdicts(four.out).at(2));
  const std::string json = dir.read("four.json");
  EXPECT_EQ('[', json.front());
  std::size_t rows = 0;
  for (std::size_t at = 0; (at = json.find("\"test\": ", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(9u, rows);
  EXPECT_NE(std::string::npos, json.find("{\"test\": \"x_3\", \"verdict\": \"WA\""));
  EXPECT_NE(std::string::npos, json.find("\"exit_status\": 0, \"signal\": null, \"isolation\": "));
}

// Why the solution or the checker cannot start is said before any test is
// judged: nothing runs, no row is printed.
TEST_F(JudgeTest, SaysWhyASolutionCannotStartBeforeJudging) {
  generateOne();
  ::mkdir(dir.file("folder").c_str(), 0755);
  const std::string plain = dir.write("plain", "#!/bin/sh\necho 0\n");
  const std::string noLine = dir.write("no-line.sh", "echo 0\n");
  const std::string noInterpreter = dir.write("no-interpreter", "#!/no/such/shell\necho 0\n");
  for (const std::string& script : {noLine, noInterpreter}) ::chmod(script.c_str(), 0755);
  const struct {
    std::string solution;
    std::string why;
  } cases[] = {
      {dir.file("missing"), "it is missing"},
      {dir.file("folder"), "it is a folder"},
      {plain, "it is not executable"},
      {noLine, "no #! line"},
      {noInterpreter, "its #! line names /no/such/shell, which is missing"},
      {"no-such-program-anywhere", "no program of that name on PATH"},
  };
  for (const auto& c : cases) {
    RunResult result = judge({dir.file("tests"), "--", c.solution});
    EXPECT_EQ(2, result.exitStatus) << c.solution;
    const std::string said = "judge: cannot start the solution " + c.solution + ": ";
    EXPECT_EQ(0u, result.err.find(said)) << result.err;
    EXPECT_NE(std::string::npos, result.err.find(c.why, said.size())) << result.err;
    EXPECT_EQ("", result.out);
  }
  RunResult checker = run(JUDGE, {"--checker", noLine, dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(2, checker.exitStatus);
  EXPECT_NE(std::string::npos,
            checker.err.find("judge: cannot start the checker " + noLine + ": it has no #! line"))
      << checker.err;
}

// A program that looks like one but that the kernel refuses: the errno its
// start came back with says why, in a box or not, and the report it could
// not fill is not left behind empty.
TEST_F(JudgeTest, SaysWhyTheSystemRefusedToStartTheSolution) {
  generateOne();
  const std::string broken = dir.write("broken", std::string("\x7f"
                                                             "ELF") +
                                                     std::string(60, '\0'));
  ::chmod(broken.c_str(), 0755);
  for (const bool box : {true, false}) {
    std::vector<std::string> arguments = {"--json", dir.file("report.json"), dir.file("tests"),
                                          "--", broken};
    if (!box) arguments.insert(arguments.begin(), "--no-box");
    RunResult result = judge(arguments);
    EXPECT_EQ(2, result.exitStatus) << result.out;
    EXPECT_NE(std::string::npos, result.err.find("judge: cannot start the solution " + broken +
                                                 ": not a program the system can run"))
        << result.err;
    EXPECT_FALSE(dir.exists("report.json"));
  }
}

// A report the judge could not write fails it at once, before a test is
// judged, and a report that could be written is.
TEST_F(JudgeTest, AReportPathItCannotWriteFailsBeforeJudging) {
  generateOne();
  ::mkdir(dir.file("folder").c_str(), 0755);
  const struct {
    const char* option;
    std::string path;
    std::string message;
  } cases[] = {
      {"--html", dir.file("no-such-folder/r.html"),
       "cannot write " + dir.file("no-such-folder/r.html") + ": No such file or directory"},
      {"--json", dir.file("folder"), "cannot write " + dir.file("folder") + ": it is a folder"},
      // Nothing the judge reads is written over, by whatever name.
      {"--json", dir.file("tests/x_1.ans"),
       "cannot write " + dir.file("tests/x_1.ans") + ": it is " + dir.file("tests/x_1.ans") +
           ", which the judge reads"},
      {"--html", dir.file("folder/../tests/x_1.tst"),
       "cannot write " + dir.file("folder/../tests/x_1.tst") + ": it is " +
           dir.file("tests/x_1.tst") + ", which the judge reads"},
  };
  const std::string test = dir.read("tests/x_1.tst"), answer = dir.read("tests/x_1.ans");
  for (const auto& c : cases) {
    const std::string pidFile = dir.file("child.pid");
    RunResult result =
        judge({"--no-box", c.option, c.path, dir.file("tests"), "--", FIXTURE, "loop", pidFile});
    EXPECT_EQ(2, result.exitStatus) << result.out;
    EXPECT_EQ("judge: " + c.message + "\n", result.err);
    EXPECT_EQ("", result.out);
    EXPECT_FALSE(dir.exists("child.pid")) << "the solution ran";
  }
  EXPECT_EQ(test, dir.read("tests/x_1.tst"));
  EXPECT_EQ(answer, dir.read("tests/x_1.ans"));
  RunResult both = judge({"--html", dir.file("one"), "--json", dir.file("folder/../one"),
                          dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(2, both.exitStatus);
  EXPECT_EQ("judge: --html and --json name one file, " + dir.file("folder/../one") + "\n",
            both.err);
  EXPECT_FALSE(dir.exists("one")) << "the report it created is left behind";
  RunResult written = judge({"--html", dir.file("r.html"), "--json", dir.file("r.json"),
                             dir.file("tests"), "--", FIXTURE, "wrong"});
  EXPECT_EQ(1, written.exitStatus) << written.err;
  EXPECT_NE(std::string::npos, dir.read("r.html").find("output -1, answer "));
  EXPECT_NE(std::string::npos, dir.read("r.json").find("\"output_word\": \"-1\""));
}

// A test set the judge cannot judge whole is its own error, naming the
// files, before any test is judged.
TEST_F(JudgeTest, ATestSetItCannotJudgeWholeIsRefusedNamingTheFiles) {
  const std::string tests = dir.file("tests");
  const struct {
    std::vector<std::string> extra;  // copies of x_1.tst (and .ans) under these names
    std::vector<std::string> removed;
    std::string message;
  } cases[] = {
      {{"x_01"}, {}, tests + "/x_01.tst and " + tests + "/x_1.tst are both test 1"},
      {{"x_1234567890"}, {}, tests + "/x_1234567890.tst: a test number past 999999999"},
      {{}, {"x_3.ans"}, "no answer " + tests + "/x_3.ans for the test " + tests + "/x_3.tst"},
  };
  for (const auto& c : cases) {
    generate("4\n");
    for (const std::string& name : c.extra) {
      dir.write("tests/" + name + ".tst", dir.read("tests/x_1.tst"));
      dir.write("tests/" + name + ".ans", dir.read("tests/x_1.ans"));
    }
    for (const std::string& name : c.removed) ::unlink(dir.file("tests/" + name).c_str());
    const std::string pidFile = dir.file("child.pid");
    RunResult result = judge({"--no-box", tests, "--", FIXTURE, "loop", pidFile});
    EXPECT_EQ(2, result.exitStatus) << c.message << result.out;
    EXPECT_EQ(0u, result.err.find("judge: " + c.message)) << result.err;
    EXPECT_EQ("", result.out);
    EXPECT_FALSE(dir.exists("child.pid")) << "the solution ran";
    for (const std::string& name : c.extra) {
      ::unlink(dir.file("tests/" + name + ".tst").c_str());
      ::unlink(dir.file("tests/" + name + ".ans").c_str());
    }
  }
  // Names not of the form x_N.tst are no tests, and no answer is asked of
  // them.
  generate("4\n");
  for (const char* name : {"x_.tst", "x_1a.tst", "x_1.tst.bak", "y_1.tst", "x_-2.tst"}) {
    dir.write(std::string("tests/") + name, "not a test\n");
  }
  RunResult others = judge({tests, "--", SOLUTION});
  EXPECT_EQ(0, others.exitStatus) << others.err;
  EXPECT_EQ(std::vector<std::string>(9, "ok"), verdicts(others.out));
}

// What a terminal shows of bytes written to it: a carriage return goes back
// to the start of the line and what follows overwrites it; colours are left
// out.
std::vector<std::string> terminalLines(const std::string& screen) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const char c = screen[i];
    if (c == '\x1b') {
      while (i < screen.size() && !std::isalpha(static_cast<unsigned char>(screen[i]))) ++i;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// At a terminal, a long run shows a line of progress, rewritten in place,
// that gives way to every row and is gone at the end; side by side the rows
// still come whole and in order.
TEST_F(JudgeTest, ALineOfProgressAtATerminalNeverInAPipe) {
  generate("4\n");
  keepFirstTests(dir.file("tests"), 3);
  const std::vector<std::string> arguments = {"--checker",    CHECKER, "--jobs",          "2",
                                              "--wall-limit", "1",     dir.file("tests"), "--",
                                              FIXTURE,        "sleep"};
  const auto shown = testing_support::runOnTerminal(JUDGE, arguments, dir.path());
  EXPECT_EQ(1, shown.exitStatus) << shown.screen;
  // Both tests running side by side are told, not only the one the rows
  // wait for.
  EXPECT_NE(std::string::npos, shown.screen.find("\r0 of 3 done, running x_1 x_2, 0:0"))
      << shown.screen;
  const std::vector<std::string> lines = terminalLines(shown.screen);
  ASSERT_GE(lines.size(), 5u) << shown.screen;
  EXPECT_EQ(0u, lines[0].find("test   verdict")) << lines[0];
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(0u, lines[n].find("x_" + std::to_string(n) + "    TL ")) << lines[n];
    EXPECT_NE(std::string::npos, lines[n].find("wall-clock time over 1 s, killed")) << lines[n];
  }
  EXPECT_EQ("3 tests: 3 TL - NOT accepted", lines[4]);
  for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("elapsed")) << line;

  RunResult piped = run(JUDGE, arguments);
  EXPECT_EQ(std::string::npos, piped.out.find("elapsed")) << piped.out;
  EXPECT_EQ(std::string::npos, piped.out.find('\r')) << piped.out;
}

}  // namespace
