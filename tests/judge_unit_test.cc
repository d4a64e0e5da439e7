// The judge's pure parts: its command line, the result file read back, and
// the rule that a failed check is never a verdict.
#include <gtest/gtest.h>

#include "judge/html_report.h"
#include "judge/options.h"
#include "judge/progress_line.h"
#include "judge/report.h"
#include "judge/test_listing.h"
#include "judge/verdict_presentation.h"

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
  accepted.verdict = Verdict::accepted;
  accepted.exitStatus = 0;
  accepted.isolation = platform::ChildOutcome::Isolation::boxAndCgroup;
  TestRow crashed = jsonRow("x_2", "RE");
  crashed.verdict = Verdict::runtimeError;
  crashed.signal = 11;
  TestRow wrong = jsonRow("x_3", "WA");
  wrong.verdict = Verdict::wrongAnswer;
  wrong.exitStatus = 0;
  wrong.outputWord = "\"7\"";
  wrong.answerWord = "1";
  crashed.comment = "say \"hi\" \\ \x01";
  EXPECT_EQ(
      "[\n"
      "  {\"test\": \"x_1\", \"verdict\": \"ok\", \"cpu_seconds\": 0.25, \"wall_seconds\": "
      "0.5, \"peak_mib\": 3.0, \"comment\": \"\", \"exit_status\": 0, \"signal\": null, "
      "\"isolation\": \"box and cgroup\", \"class\": \"accepted\", \"output_word\": null, "
      "\"answer_word\": null},\n"
      "  {\"test\": \"x_2\", \"verdict\": \"RE\", \"cpu_seconds\": 0.25, \"wall_seconds\": "
      "0.5, \"peak_mib\": 3.0, \"comment\": \"say \\\"hi\\\" \\\\ \\u0001\", \"exit_status\": "
      "null, \"signal\": 11, \"isolation\": \"none\", \"class\": \"rejected\", \"output_word\": "
      "null, \"answer_word\": null},\n"
      "  {\"test\": \"x_3\", \"verdict\": \"WA\", \"cpu_seconds\": 0.25, \"wall_seconds\": "
      "0.5, \"peak_mib\": 3.0, \"comment\": \"\", \"exit_status\": 0, \"signal\": null, "
      "\"isolation\": \"none\", \"class\": \"rejected\", \"output_word\": \"\\\"7\\\"\", "
      "\"answer_word\": \"1\"}\n"
      "]\n",
      formatJson({accepted, crashed, wrong}));
}

// The first word of an output or an answer, as a row shows it beside the
// other: bounded, and nothing in it that could act on a terminal or break
// JSON or HTML.
TEST(JudgeReport, TheFirstWordIsBoundedAndSafe) {
  const struct {
    std::string text;
    std::optional<std::string> word;
  } cases[] = {
      {"", std::nullopt},
      {" \t\r\n", std::nullopt},
      {"42\r\n", "42"},
      {"\r\n  -7 8\n", "-7"},
      {"\x1b[2J\x01x", "?[2J?x"},
      {"\x7f\xc2\x9b"
       "1",
       "???1"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xff\xc3 z", "??"},
      {std::string(24, '9'), std::string(24, '9')},
      {std::string(25, '9') + " 1", std::string(24, '9') + "..."},
      // A character that would pass the bound is left out whole.
      {std::string(23, 'a') + "\xc3\xa9", std::string(23, 'a') + "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.word, firstWord(c.text)) << ::testing::PrintToString(c.text);
  }
}

TEST(JudgeReport, AWrongAnswerShowsBothWordsBesideTheComment) {
  TestRow row;
  row.comment = "expected 1";
  EXPECT_EQ("expected 1", shownComment(row));
  row.outputWord = "7";
  row.answerWord = "1";
  EXPECT_EQ("expected 1; output 7, answer 1", shownComment(row));
  row.comment.clear();
  row.outputWord.reset();
  EXPECT_EQ("output empty, answer 1", shownComment(row));
}

TEST(JudgeReport, TheSlowestTestIsTheOneOfMostCpuTime) {
  EXPECT_EQ("", slowestLine({}));
  TestRow fast, slow, alsoSlow;
  fast.test = "x_1";
  fast.cpuSeconds = 0.25;
  slow.test = "x_2";
  slow.cpuSeconds = 1.5;
  slow.wallSeconds = 1.75;
  alsoSlow = slow;
  alsoSlow.test = "x_3";
  EXPECT_EQ("slowest: x_2, 1.500 s CPU, 1.750 s wall", slowestLine({fast, slow, alsoSlow}));
}

// Every verdict looks alike at the terminal, on the page and in JSON: its
// colour, its class and its label come from the one table.
TEST(JudgeReport, EveryVerdictIsShownFromTheOneTable) {
  const Options options;
  for (const VerdictPresentation& shown : verdictPresentations()) {
    TestRow row;
    row.test = "x_1";
    row.verdict = shown.verdict;
    row.label = shown.label;
    EXPECT_EQ(std::string("x_1    ") + shown.terminalColour + shown.label,
              formatRow(row, true).substr(0, 7 + std::string(shown.terminalColour).size() +
                                                 std::string(shown.label).size()));
    EXPECT_NE(std::string::npos,
              formatJson({row}).find(std::string("\"class\": \"") + shown.cssClass + "\""));
    const std::string html = formatHtml({options, {row}, {}, ""});
    EXPECT_NE(std::string::npos, html.find(std::string("<tr class=\"") + shown.cssClass + "\">"));
    EXPECT_NE(std::string::npos, html.find(std::string(".") + shown.cssClass +
                                           " .verdict{background:" + shown.pageColour + "}"));
  }
}

// Which files of a folder are tests: x_N.tst with its x_N.ans; a set the
// judge cannot judge whole is an error naming the files.
TEST(JudgeTests, TheListingTakesEveryTestAndRefusesWhatItCannotJudge) {
  const struct {
    std::vector<std::string> names;
    std::vector<std::string> tests;
    std::string error;
  } cases[] = {
      {{"x_10.tst", "x_2.ans", "x_10.ans", "x_2.tst", "notes.txt"}, {"x_2", "x_10"}, ""},
      {{"x_007.tst", "x_007.ans"}, {"x_007"}, ""},
      {{"x_.tst", "x_1a.tst", "x_-1.tst", "X_1.tst", "x_1.tst.bak", "x_1.ans"}, {}, ""},
      {{"x_999999999.tst", "x_999999999.ans"}, {"x_999999999"}, ""},
      {{"x_1.tst", "x_1.ans", "x_01.tst", "x_01.ans"},
       {},
       "t/x_01.tst and t/x_1.tst are both test 1"},
      {{"x_1000000000.tst", "x_1000000000.ans"},
       {},
       "t/x_1000000000.tst: a test number past 999999999, the largest the judge takes"},
      {{"x_1.tst", "x_1.ans", "x_2.tst"}, {}, "no answer t/x_2.ans for the test t/x_2.tst"},
  };
  for (const auto& c : cases) {
    const TestListing listing = listTests(c.names, "t");
    EXPECT_EQ(c.error, listing.error) << ::testing::PrintToString(c.names);
    if (!c.error.empty()) continue;
    std::vector<std::string> tests;
    for (const TestFile& test : listing.tests) tests.push_back(test.name);
    EXPECT_EQ(c.tests, tests) << ::testing::PrintToString(c.names);
  }
}

// The line of progress at a terminal: none before half a second, then the
// test waited for and the time, each rewrite covering all of the last, and
// an erase that leaves nothing of it.
TEST(JudgeProgress, TheLineIsRewrittenInPlaceAndErasedWhole) {
  using namespace std::chrono_literals;
  const ProgressLine::Clock::time_point start;
  ProgressLine hidden(false, 12, start);
  EXPECT_EQ("", hidden.update(0, start + 10s));
  EXPECT_EQ("", hidden.erase());

  ProgressLine line(true, 12, start);
  EXPECT_EQ("", line.update(0, start + 400ms));
  EXPECT_EQ("", line.erase());
  EXPECT_EQ("\rtest 1 of 12, 0:00 elapsed", line.update(0, start + 600ms));
  EXPECT_EQ("\rtest 10 of 12, 1:15 elapsed", line.update(9, start + 75s));
  EXPECT_EQ("\rtest 9 of 12, 1:16 elapsed \rtest 9 of 12, 1:16 elapsed",
            line.update(8, start + 76s));
  EXPECT_EQ("\r" + std::string(26, ' ') + "\r", line.erase());
  EXPECT_EQ("", line.erase());
  // Once every row is printed there is nothing left to wait for.
  EXPECT_EQ("", line.update(12, start + 80s));
}
