// The judge's pure parts: its command line, the result file read back, and
// the rule that a failed check is never a verdict.
#include <gtest/gtest.h>

#include "judge/options.h"
#include "judge/report.h"

using namespace judge;

TEST(JudgeOptions, ParsesTheCommandLine) {
  auto parsed = parseOptions({"--cpu-limit", "0.5", "--wall-limit=3", "--memory-limit", "64",
                              "--files", "tests", "--", "./sol", "-x", "--cpu-limit"});
  ASSERT_EQ("", parsed.error);
  EXPECT_EQ(0.5, parsed.options.cpuSeconds);
  EXPECT_EQ(3, parsed.options.wallSeconds);
  EXPECT_EQ(64, parsed.options.memoryMebibytes);
  EXPECT_TRUE(parsed.options.files);
  EXPECT_EQ("tests", parsed.options.testsFolder);
  EXPECT_EQ((std::vector<std::string>{"./sol", "-x", "--cpu-limit"}), parsed.options.solution);

  const Options defaults = parseOptions({"t", "--", "s"}).options;
  EXPECT_EQ(2, defaults.cpuSeconds);
  EXPECT_EQ(4, defaults.wallSeconds);
  EXPECT_EQ(256, defaults.memoryMebibytes);
  EXPECT_EQ(64, defaults.outputMebibytes);
  EXPECT_EQ(1, defaults.jobs);
  EXPECT_FALSE(defaults.files);
}

TEST(JudgeOptions, RefusesBadCommandLines) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"t"},
      {"t", "--"},
      {"--", "s"},
      {"t", "u", "--", "s"},
      {"--cpu-limit", "0", "t", "--", "s"},
      {"--cpu-limit", "x", "t", "--", "s"},
      {"--wall-limit", "--", "s"},
      {"--bogus", "t", "--", "s"},
      {"--files=1", "t", "--", "s"},
      {"--memory-limit", "1e-7", "t", "--", "s"},
      {"--cpu-limit", "0.0004", "t", "--", "s"},
      {"--output-limit", "-1", "t", "--", "s"},
      {"--jobs", "0", "t", "--", "s"},
      {"--jobs", "1x", "t", "--", "s"},
      {"--json", "--", "s"},
  };
  for (const auto& arguments : bad) {
    EXPECT_NE("", parseOptions(arguments).error) << ::testing::PrintToString(arguments);
  }
}

TEST(JudgeReport, AFailedCheckIsNeverAVerdict) {
  platform::ChildOutcome solution;
  solution.how = platform::ChildOutcome::exited;
  platform::ChildOutcome checker = solution;
  const std::string accepted =
      ".Result Number = 0\r\n.Result Description = ok\r\n.Check Comments = \r\n";
  EXPECT_EQ(Verdict::accepted, rowOfCheck("x_1", solution, checker, accepted, "").verdict);

  checker.exitStatus = 5;  // whatever the file says
  TestRow failed = rowOfCheck("x_1", solution, checker, accepted, "ОШИБКА x\n\x1b");
  EXPECT_EQ(Verdict::checkFailed, failed.verdict);
  EXPECT_EQ("check failed: checker exit status 5: ОШИБКА x", failed.comment);

  checker.exitStatus = 0;
  EXPECT_EQ(Verdict::checkFailed, rowOfCheck("x_1", solution, checker, std::nullopt, "").verdict);
  EXPECT_EQ(Verdict::checkFailed, rowOfCheck("x_1", solution, checker, "ok", "").verdict);
  const std::string five =
      ".Result Number = 5\r\n.Result Description = x\r\n.Check Comments = \r\n";
  EXPECT_EQ(Verdict::checkFailed, rowOfCheck("x_1", solution, checker, five, "").verdict);
  checker.how = platform::ChildOutcome::signalled;
  EXPECT_EQ(Verdict::checkFailed, rowOfCheck("x_1", solution, checker, accepted, "").verdict);
}

// A solution's standard error reaches the terminal in the row: only its
// first lines, one line, nothing in it that could act as a control code.
TEST(JudgeReport, ARuntimeErrorShowsTheSolutionsWordsSafely) {
  platform::ChildOutcome solution;
  solution.how = platform::ChildOutcome::exited;
  solution.exitStatus = 2;
  const struct {
    std::string stderrText;
    std::string comment;
  } cases[] = {
      {"", "exit status 2"},
      {"bad input\n", "exit status 2: bad input"},
      {"one\ntwo\nthree\nfour\n", "exit status 2: one two three"},
      {"\x1b[2Jcleared\r", "exit status 2:  [2Jcleared"},
      {"caf\xc3\xa9 \xe2\x82\xac", "exit status 2: caf\xc3\xa9 \xe2\x82\xac"},
      {"broken \xc3 \xff", "exit status 2: broken ? ?"},
      {"C1 \xc2\x9b"
       "31m",
       "exit status 2: C1 ??31m"},
      {std::string(500, 'x'), "exit status 2: " + std::string(160, 'x')},
  };
  for (const auto& c : cases) {
    const auto row = rowOfSolution("x_1", solution, {}, c.stderrText);
    ASSERT_TRUE(row);
    EXPECT_EQ(c.comment, row->comment) << c.stderrText;
  }
}

static TestRow jsonRow(const std::string& test, const std::string& label) {
  TestRow row;
  row.test = test;
  row.label = label;
  row.cpuSeconds = 0.25;
  row.wallSeconds = 0.5;
  row.peakMemoryBytes = 3 << 20;
  return row;
}

TEST(JudgeReport, TheJsonRowsHoldEveryFigureAndEscapeTheComment) {
  TestRow accepted = jsonRow("x_1", "ok");
  accepted.exitStatus = 0;
  accepted.isolation = platform::ChildOutcome::Isolation::boxAndCgroup;
  TestRow crashed = jsonRow("x_2", "RE");
  crashed.signal = 11;
  crashed.comment = "say \"hi\" \\ \x01";
  EXPECT_EQ(
      "[\n"
      "  {\"test\": \"x_1\", \"verdict\": \"ok\", \"cpu_seconds\": 0.250, \"wall_seconds\": "
      "0.500, \"peak_mib\": 3.0, \"comment\": \"\", \"exit_status\": 0, \"signal\": null, "
      "\"isolation\": \"box and cgroup\"},\n"
      "  {\"test\": \"x_2\", \"verdict\": \"RE\", \"cpu_seconds\": 0.250, \"wall_seconds\": "
      "0.500, \"peak_mib\": 3.0, \"comment\": \"say \\\"hi\\\" \\\\ \\u0001\", \"exit_status\": "
      "null, \"signal\": 11, \"isolation\": \"none\"}\n"
      "]\n",
      formatJson({accepted, crashed}));
}
