// The judge with a checker of each contest system, end to end: the kit's
// own three known by their names, any other told by --checker-protocol,
// each called and read as its system calls and reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/test_set.h"
#include "tests/support/verdicts.h"

using testing_support::keepFirstTests;
using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::verdicts;

namespace {

namespace fs = std::filesystem;

const std::string JUDGE = JUDGE_PATH;
const std::string TESTGEN = TESTGEN_PATH;
const std::string SOLUTION = SOLUTION_PATH;
const std::string FIXTURE = FIXTURE_SOLUTION_PATH;
const std::string CHECKER = CHECKER_PATH;
const std::string CHECKER_ICPC = CHECKER_ICPC_PATH;
const std::string CHECKER_CMS = CHECKER_CMS_PATH;

// The comment of each row of the judge's table: what follows the figures.
std::vector<std::string> comments(const std::string& out) {
  std::vector<std::string> found;
  const std::regex row("^x_[0-9]+ +[A-Za-z]+[-0-9]* +[0-9.]+ s +[0-9.]+ MiB(  (.*))?$");
  std::smatch match;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, match, row)) found.push_back(match[2]);
  }
  return found;
}

class CheckerProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(dir.file("tests").c_str(), 0755);
    RunOptions options;
    options.workingDirectory = dir.file("tests");
    options.standardInput = "4\n";
    ASSERT_EQ(0, run(TESTGEN, {}, options).exitStatus);
    keepFirstTests(dir.file("tests"), 1);
    const std::string answer = dir.read("tests/x_1.ans");
    jury = answer.substr(0, answer.find('\r'));
  }

  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir.write(name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // A copy of a checker under another name, which tells nothing of it.
  std::string renamed(const std::string& checker, const std::string& name) {
    fs::copy_file(checker, dir.file(name));
    return dir.file(name);
  }

  TempDir dir;
  std::string jury;
};

// The kit's checkers under each protocol give the same verdicts, named or
// told; a checker of another name is taken to be native unless told.
TEST_F(CheckerProtocolTest, TheKitsCheckersAreKnownByTheirNamesAndAnyByTheOption) {
  const std::string icpc = renamed(CHECKER_ICPC, "validator");
  const std::string cms = renamed(CHECKER_CMS, "manager");
  const struct {
    std::vector<std::string> checker;  // --checker and what goes with it
    std::string rightComment, wrongLabel, wrongComment;
  } cases[] = {
      {{"--checker", CHECKER}, "", "WA", "output -1, answer " + jury},
      {{"--checker", CHECKER_ICPC}, "", "WA", "Неверный ответ; output -1, answer " + jury},
      {{"--checker", CHECKER_CMS}, "", "WA", "Неверный ответ; output -1, answer " + jury},
      {{"--checker", icpc, "--checker-protocol", "icpc"},
       "",
       "WA",
       "Неверный ответ; output -1, answer " + jury},
      {{"--checker", cms, "--checker-protocol=cms"},
       "",
       "WA",
       "Неверный ответ; output -1, answer " + jury},
      {{"--checker", CHECKER_ICPC, "--checker-protocol", "native"},
       "judge failed: the check failed: checker exit status 1: ОШИБКА Невозможно создать файл с "
       "результатом "
       "проверки " +
           dir.file("tests/x_1.ans") + "/judgemessage.txt",
       "FAIL",
       "judge failed: the check failed: checker exit status 1: ОШИБКА Невозможно создать файл с "
       "результатом "
       "проверки " +
           dir.file("tests/x_1.ans") + "/judgemessage.txt; output -1, answer " + jury},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checker.back());
    std::vector<std::string> right = c.checker;
    right.insert(right.end(), {dir.file("tests"), "--", SOLUTION});
    RunResult accepted = run(JUDGE, right);
    // A test the judge could not judge is the judge's own error.
    EXPECT_EQ(c.rightComment.empty() ? 0 : 2, accepted.exitStatus) << accepted.out << accepted.err;
    EXPECT_EQ(std::vector<std::string>{c.rightComment}, comments(accepted.out)) << accepted.out;

    std::vector<std::string> wrong = c.checker;
    wrong.insert(wrong.end(), {dir.file("tests"), "--", FIXTURE, "wrong"});
    RunResult rejected = run(JUDGE, wrong);
    EXPECT_EQ(c.wrongLabel == "FAIL" ? 2 : 1, rejected.exitStatus) << rejected.err;
    EXPECT_EQ(std::vector<std::string>{c.wrongLabel}, verdicts(rejected.out)) << rejected.out;
    EXPECT_EQ(std::vector<std::string>{c.wrongComment}, comments(rejected.out)) << rejected.out;
  }
  RunResult unknown =
      run(JUDGE, {"--checker-protocol", "kattis", dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(2, unknown.exitStatus);
  EXPECT_EQ(0u, unknown.err.find("judge: --checker-protocol takes native, icpc or cms, not "
                                 "'kattis'\n"))
      << unknown.err;
}

// A setter's own checker under each protocol: what its system makes of
// each outcome, a failure of the check never a verdict.
TEST_F(CheckerProtocolTest, ASettersCheckerIsReadAsItsSystemReadsIt) {
  const struct {
    const char* protocol;
    std::string body;
    std::string label, comment;
  } cases[] = {
      {"icpc",
       "read got; [ \"$got\" = 0 ] && exit 42; echo \"wanted 0, got $got\" > "
       "\"$3/judgemessage.txt\"; exit 43\n",
       "WA", "wanted 0, got -1; output -1, answer " + jury},
      {"icpc", "echo 'the answer file is broken' > \"$3/judgeerror.txt\"; exit 1\n", "FAIL",
       "judge failed: the check failed: checker exit status 1, neither 42 nor 43: the answer file "
       "is broken; "
       "output -1, answer " +
           jury},
      {"icpc", "kill -9 $$\n", "FAIL",
       "judge failed: the check failed: the checker was killed by signal 9 (SIGKILL); output -1, "
       "answer " +
           jury},
      {"cms", "echo 0.5; echo translate:partial >&2\n", "PC",
       "score 0.5: Output is partially correct; output -1, answer " + jury},
      {"cms", "echo ' 0 '; echo 'translate:wrong' >&2\n", "WA",
       "Output isn't correct; output -1, answer " + jury},
      {"cms", "echo 1.0; printf 'fine\\302\\205\\n' >&2\n", "FAIL",
       "judge failed: the check failed: CMS refuses the checker's message, which holds U+0085; "
       "output -1, "
       "answer " +
           jury},
      {"cms", "echo much; echo ok >&2\n", "FAIL",
       "judge failed: the check failed: the checker's score is not a number: \"much\"; output -1, "
       "answer " +
           jury},
      {"cms", "echo 2; echo ok >&2\n", "FAIL",
       "judge failed: the check failed: the checker's score 2 is not from 0 to 1; output -1, "
       "answer " +
           jury},
      {"cms", "echo 1.0; echo bad >&2; exit 3\n", "FAIL",
       "judge failed: the check failed: checker exit status 3: bad; output -1, answer " + jury},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string checker = script("checker", c.body);
    RunResult result = run(JUDGE, {"--checker", checker, "--checker-protocol", c.protocol,
                                   dir.file("tests"), "--", FIXTURE, "wrong"});
    EXPECT_EQ(c.label == "FAIL" ? 2 : 1, result.exitStatus) << result.err;
    EXPECT_EQ(std::vector<std::string>{c.label}, verdicts(result.out)) << result.out;
    EXPECT_EQ(std::vector<std::string>{c.comment}, comments(result.out)) << result.out;
  }
}

}  // namespace
