// The judge's pure parts: its command line, the result file read back, and
// the rule that a failed check is never a verdict.
#include <gtest/gtest.h>

#include "judge/checker_protocol.h"
#include "judge/html_report.h"
#include "judge/options.h"
#include "judge/output_difference.h"
#include "judge/progress_line.h"
#include "judge/report.h"
#include "judge/test_listing.h"
#include "judge/verdict_presentation.h"

using namespace judge;

// The two spellings of a value are mixed on purpose: "--cpu-limit 0.5" takes the next argument,
// "--wall-limit=3" carries its own. Parsing ends at the first "--", so the later --cpu-limit goes
// to the solution as an argument and leaves 0.5 alone.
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

  // The shortest line that parses is a folder, "--" and a program. It pins the defaults a user
  // gets by naming no limit.
  const Options defaults = parseOptions({"t", "--", "s"}).options;
  EXPECT_EQ(2, defaults.cpuSeconds);
  EXPECT_EQ(4, defaults.wallSeconds);
  EXPECT_EQ(256, defaults.memoryMebibytes);
  EXPECT_EQ(64, defaults.outputMebibytes);
  EXPECT_EQ(1, defaults.jobs);
  EXPECT_FALSE(defaults.files);
}

// An empty string in either option means that it was not given. That is why RefusesBadCommandLines
// wants "--keep=" and "--checker-protocol=" turned down: accepted, they could not be told from an
// absent option.
TEST(JudgeOptions, TakesTheCheckersProtocolAndAFolderToKeepIn) {
  const auto parsed =
      parseOptions({"--checker-protocol", "icpc", "--keep=kept", "t", "--", "./sol"});
  ASSERT_EQ("", parsed.error);
  EXPECT_EQ("icpc", parsed.options.checkerProtocol);
  EXPECT_EQ("kept", parsed.options.keep);
  const Options defaults = parseOptions({"t", "--", "s"}).options;
  EXPECT_EQ("", defaults.checkerProtocol);
  EXPECT_EQ("", defaults.keep);
}

TEST(JudgeOptions, RefusesBadCommandLines) {
  // Being above zero is not enough for a limit: 1e-7 MiB is about a tenth of a byte and 0.0004 s
  // is under half a millisecond, and both are refused. A number must also be read to its end, so
  // "1x" is not 1, and a plain switch such as --files takes no value.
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
      {"--checker-protocol", "kattis", "t", "--", "s"},
      {"--checker-protocol=", "t", "--", "s"},
      {"--keep", "--", "s"},
      {"--keep=", "t", "--", "s"},
  };
  for (const auto& arguments : bad) {
    // The wording of the error is left free here; what counts is that it is not empty, since an
    // empty error means the line was accepted.
    EXPECT_NE("", parseOptions(arguments).error) << ::testing::PrintToString(arguments);
  }
}

TEST(JudgeReport, AFailedCheckIsNeverAVerdict) {
  platform::ChildOutcome solution;
  solution.how = platform::ChildOutcome::exited;
  // The checker starts as a copy of the solution's clean exit. Each later step spoils one thing
  // about the checker or its file, while the solution stays clean, so a changed verdict can come
  // from nothing else.
  platform::ChildOutcome checker = solution;
  const std::string accepted =
      ".Result Number = 0\r\n.Result Description = ok\r\n.Check Comments = \r\n";
  EXPECT_EQ(Verdict::accepted, rowOfCheck("x_1", solution, checker, accepted, "").verdict);

  checker.exitStatus = 5;  // whatever the file says
  // The file still says accepted, but the exit status outranks it. The checker's own words are
  // added to the comment, and the newline and escape byte at their end leave no trace in it.
  TestRow failed = rowOfCheck("x_1", solution, checker, accepted, "ОШИБКА x\n\x1b");
  EXPECT_EQ(Verdict::checkFailed, failed.verdict);
  EXPECT_EQ("judge failed: the check failed: checker exit status 5: ОШИБКА x", failed.comment);

  checker.exitStatus = 0;
  // With the exit status back at 0, the result file alone decides. It fails when there is none,
  // when it lacks the expected fields, and when it is well formed but holds the number 5.
  EXPECT_EQ(Verdict::checkFailed, rowOfCheck("x_1", solution, checker, std::nullopt, "").verdict);
  EXPECT_EQ(Verdict::checkFailed, rowOfCheck("x_1", solution, checker, "ok", "").verdict);
  const std::string five =
      ".Result Number = 5\r\n.Result Description = x\r\n.Check Comments = \r\n";
  EXPECT_EQ(Verdict::checkFailed, rowOfCheck("x_1", solution, checker, five, "").verdict);
  // The exit status is still 0 and the file says accepted, so this fails purely because of how the
  // checker ended. A status must not be read without looking at that first.
  checker.how = platform::ChildOutcome::signalled;
  EXPECT_EQ(Verdict::checkFailed, rowOfCheck("x_1", solution, checker, accepted, "").verdict);
}

// A test the judge could not judge is no verdict on the solution: the
// summary names it, and calls the solution not accepted only when another
// test's verdict does.
TEST(JudgeReport, TheSummaryNamesTheTestsTheJudgeCouldNotJudge) {
  // The label comes from the presentation table, so the counts in the summary use the same short
  // names as the rows do.
  const auto rowOf = [](int n, Verdict verdict) {
    TestRow row;
    row.test = "x_" + std::to_string(n);
    row.verdict = verdict;
    row.label = presentationOf(verdict).label;
    return row;
  };
  // In the expected lines the labels stand in the order of their first row: FAIL, TL, FAIL gives
  // "2 FAIL, 1 TL". At most ten failed tests are named, so twelve end in "and 2 more". The error
  // text is empty unless the judge itself failed, even when the solution was rejected.
  const struct {
    std::vector<Verdict> verdicts;
    std::string summary;
    std::string error;
  } cases[] = {
      {{Verdict::accepted, Verdict::accepted}, "2 tests: 2 ok - all accepted", ""},
      {{Verdict::accepted, Verdict::wrongAnswer}, "2 tests: 1 ok, 1 WA - NOT accepted", ""},
      {{Verdict::accepted, Verdict::checkFailed},
       "2 tests: 1 ok, 1 FAIL - NOT judged: the judge failed on x_2",
       "could not judge x_2: its row says why"},
      {{Verdict::checkFailed, Verdict::timeLimit, Verdict::checkFailed},
       "3 tests: 2 FAIL, 1 TL - NOT accepted, and the judge failed on x_1, x_3",
       "could not judge x_1, x_3: their rows say why"},
      {std::vector<Verdict>(12, Verdict::checkFailed),
       "12 tests: 12 FAIL - NOT judged: the judge failed on x_1, x_2, x_3, x_4, x_5, x_6, x_7, "
       "x_8, x_9, x_10 and 2 more",
       "could not judge x_1, x_2, x_3, x_4, x_5, x_6, x_7, x_8, x_9, x_10 and 2 more: their rows "
       "say why"},
  };
  for (const auto& c : cases) {
    std::vector<TestRow> rows;
    // The size before the push is the row's index, so adding 1 gives x_1, x_2 and so on, the names
    // the expected texts use.
    for (const Verdict verdict : c.verdicts) rows.push_back(rowOf(int(rows.size()) + 1, verdict));
    EXPECT_EQ(c.summary + "\n", formatSummary(rows, false));
    EXPECT_EQ(c.error, unjudgedError(rows)) << c.summary;
  }
  // At a terminal, what the judge failed on has the colour of its rows.
  const std::string failed = presentationOf(Verdict::checkFailed).terminalColour;
  const std::string rejected = presentationOf(Verdict::wrongAnswer).terminalColour;
  // Each half of the conclusion has its own colour and its own reset. The counts before it and the
  // comma between the halves stay in the default colour.
  EXPECT_EQ("2 tests: 1 WA, 1 FAIL - " + rejected + "NOT accepted" + TERMINAL_DEFAULT_COLOUR +
                ", " + failed + "and the judge failed on x_2" + TERMINAL_DEFAULT_COLOUR + "\n",
            formatSummary({rowOf(1, Verdict::wrongAnswer), rowOf(2, Verdict::checkFailed)}, true));
}

// A solution's standard error reaches the terminal in the row: only its
// first lines, one line, nothing in it that could act as a control code.
TEST(JudgeReport, ARuntimeErrorShowsTheSolutionsWordsSafely) {
  platform::ChildOutcome solution;
  solution.how = platform::ChildOutcome::exited;
  solution.exitStatus = 2;
  // At most three lines are joined by blanks, then cut at 160 characters. An escape byte turns
  // into a blank, which is why two blanks precede "[2Jcleared". Broken UTF-8 gives one "?" a byte,
  // and so does C2 9B, a valid encoding of a control code. That literal is split because "31"
  // would otherwise be read as more hex digits of \x9b.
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
    // The result is optional, so the test has to stop here when it is empty; the next line
    // dereferences it.
    ASSERT_TRUE(row);
    EXPECT_EQ(c.comment, row->comment) << c.stderrText;
  }
}

// Exit status, signal, difference and standard error are left unset, so that each caller fills in
// what its case is about and the rest must come out as null. The times are exact in binary and
// print without rounding.
static TestRow jsonRow(const std::string& test, const std::string& label) {
  TestRow row;
  row.test = test;
  row.label = label;
  row.cpuSeconds = 0.25;
  row.wallSeconds = 0.5;
  // 3 << 20 is 3145728 bytes, exactly 3 MiB, which the JSON shows as 3.0.
  row.peakMemoryBytes = 3 << 20;
  return row;
}

// Three rows cover the optional fields between them: one with an exit status and isolation, one
// ended by a signal with no exit status, one with a difference and standard error. A field without
// a value is written as null, not left out, so a reader finds the same keys in all three.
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
  // The fourth member is text already escaped for display: \"7\"\n with real backslashes. JSON
  // escapes it once more, doubling each backslash and guarding each quote, so that decoding the
  // JSON gives back the displayed form and not the raw bytes.
  wrong.difference = OutputDifference{1, "\"7\"", "1", "\\\"7\\\"\\n", true};
  wrong.solutionError = "debug: n = 5";
  crashed.comment = "say \"hi\" \\ \x01";
  // The text is compared whole, so the order of the keys, the spacing and the final newline are
  // all fixed. A new key has to be added to all three rows here.
  EXPECT_EQ(
      "[\n"
      "  {\"test\": \"x_1\", \"verdict\": \"ok\", \"cpu_seconds\": 0.25, \"wall_seconds\": "
      "0.5, \"peak_mib\": 3.0, \"comment\": \"\", \"exit_status\": 0, \"signal\": null, "
      "\"isolation\": \"box and cgroup\", \"class\": \"accepted\", \"output_word\": null, "
      "\"answer_word\": null, \"differs_at_token\": null, \"output_bytes\": null, \"stderr\": "
      "null},\n"
      "  {\"test\": \"x_2\", \"verdict\": \"RE\", \"cpu_seconds\": 0.25, \"wall_seconds\": "
      "0.5, \"peak_mib\": 3.0, \"comment\": \"say \\\"hi\\\" \\\\ \\u0001\", \"exit_status\": "
      "null, \"signal\": 11, \"isolation\": \"none\", \"class\": \"rejected\", \"output_word\": "
      "null, \"answer_word\": null, \"differs_at_token\": null, \"output_bytes\": null, "
      "\"stderr\": null},\n"
      "  {\"test\": \"x_3\", \"verdict\": \"WA\", \"cpu_seconds\": 0.25, \"wall_seconds\": "
      "0.5, \"peak_mib\": 3.0, \"comment\": \"\", \"exit_status\": 0, \"signal\": null, "
      "\"isolation\": \"none\", \"class\": \"rejected\", \"output_word\": \"\\\"7\\\"\", "
      "\"answer_word\": \"1\", \"differs_at_token\": 1, \"output_bytes\": "
      "\"\\\\\\\"7\\\\\\\"\\\\n\", \"stderr\": \"debug: n = 5\"}\n"
      "]\n",
      formatJson({accepted, crashed, wrong}));
}

// The first word of an output or an answer, as a row shows it beside the
// other: bounded, and nothing in it that could act on a terminal or break
// JSON or HTML.
TEST(JudgeReport, TheFirstWordIsBoundedAndSafe) {
  // Text of nothing but white space has no word, which is told apart from an empty one. A control
  // byte becomes "?" here, so it cannot pass for a gap in the word. The bound is 24 bytes: 25
  // nines give 24 and "...", and 23 letters with a two-byte character would make 25, so the
  // character goes and 23 letters stay.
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

// The comment and the words are joined by "; ", which must vanish with either part. The difference
// also holds the output's bytes, yet they stay out of this text. With the word reset, the output
// reads as "empty".
TEST(JudgeReport, AWrongAnswerShowsBothWordsBesideTheComment) {
  TestRow row;
  row.verdict = Verdict::wrongAnswer;
  row.comment = "expected 1";
  EXPECT_EQ("expected 1", shownComment(row));
  row.difference = OutputDifference{1, "7", "1", "7\\n", true};
  EXPECT_EQ("expected 1; output 7, answer 1", shownComment(row));
  row.comment.clear();
  row.difference->outputWord.reset();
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
  // Copied once the times are set, so the two tie on CPU time and differ in name alone. The
  // expected line names x_2: on a tie the earlier row wins. With no rows at all the line is empty.
  alsoSlow = slow;
  alsoSlow.test = "x_3";
  EXPECT_EQ("slowest: x_2, 1.500 s CPU, 1.750 s wall", slowestLine({fast, slow, alsoSlow}));
}

// Every verdict looks alike at the terminal, on the page and in JSON: its
// colour, its class and its label come from the one table.
TEST(JudgeReport, EveryVerdictIsShownFromTheOneTable) {
  const Options options;
  // The loop runs over the table itself, so a verdict added there is checked in all three formats
  // without a change here.
  for (const VerdictPresentation& shown : verdictPresentations()) {
    TestRow row;
    row.test = "x_1";
    row.verdict = shown.verdict;
    row.label = shown.label;
    // The name is padded to seven columns, hence the 7 in the length of the prefix. What follows
    // the label in the row is not compared.
    EXPECT_EQ(std::string("x_1    ") + shown.terminalColour + shown.label,
              formatRow(row, true).substr(0, 7 + std::string(shown.terminalColour).size() +
                                                 std::string(shown.label).size()));
    EXPECT_NE(std::string::npos,
              formatJson({row}).find(std::string("\"class\": \"") + shown.cssClass + "\""));
    const std::string html = formatHtml({options, {row}, {}, "", "/t", "1.0", "now", {}});
    // The page needs two things to agree: the class on the row and a style rule for that class. If
    // one were renamed alone, the verdict would lose its colour.
    EXPECT_NE(std::string::npos, html.find(std::string("<tr class=\"") + shown.cssClass + "\">"));
    EXPECT_NE(std::string::npos, html.find(std::string(".") + shown.cssClass +
                                           " .verdict{background:" + shown.pageColour + "}"));
  }
}

// Which files of a folder are tests: x_N.tst with its x_N.ans; a set the
// judge cannot judge whole is an error naming the files.
TEST(JudgeTests, TheListingTakesEveryTestAndRefusesWhatItCannotJudge) {
  // Tests are ordered by number, so x_2 comes before x_10 although it sorts after it as text.
  // Names keep their leading zeros, but the numbers are what must differ: x_01 and x_1 clash.
  // Names off the pattern are passed over without an error, and so is an answer with no test.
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
    // The names are handed in as a list, so no folder is needed; "t" shows up in the error texts
    // as the path in front of them.
    const TestListing listing = listTests(c.names, "t");
    EXPECT_EQ(c.error, listing.error) << ::testing::PrintToString(c.names);
    // After an error the listed tests are not compared, since a set that was refused is not to be
    // run.
    if (!c.error.empty()) continue;
    std::vector<std::string> tests;
    for (const TestFile& test : listing.tests) tests.push_back(test.name);
    EXPECT_EQ(c.tests, tests) << ::testing::PrintToString(c.names);
  }
}

// The line of progress at a terminal: none before half a second, then how
// many tests are done, which run now and the time, each rewrite covering
// all of the last, and an erase that leaves nothing of it.
TEST(JudgeProgress, TheLineIsRewrittenInPlaceAndErasedWhole) {
  using namespace std::chrono_literals;
  std::vector<std::string> names;
  for (int n = 1; n <= 12; ++n) names.push_back("x_" + std::to_string(n));
  // The clock is not read in this test. Each call is given its own time counted from this start,
  // so 80 seconds pass without waiting.
  const ProgressLine::Clock::time_point start;
  // With the first argument false nothing is ever drawn, even ten seconds in, and so there is
  // nothing to erase.
  ProgressLine hidden(false, names, start);
  EXPECT_EQ("", hidden.update(0, {0}, start + 10s));
  EXPECT_EQ("", hidden.erase());

  ProgressLine line(true, names, start);
  // At 400 ms the line is still held back. The erase after it must be empty too, or it would blank
  // columns that were not written.
  EXPECT_EQ("", line.update(0, {0}, start + 400ms));
  EXPECT_EQ("", line.erase());
  // The running tests are indexes into the names, counted from 0, so index 0 shows as x_1 and
  // index 9 as x_10.
  EXPECT_EQ("\r0 of 12 done, running x_1, 0:00 elapsed", line.update(0, {0}, start + 600ms));
  EXPECT_EQ("\r9 of 12 done, running x_10, 1:15 elapsed", line.update(9, {9}, start + 75s));
  // The last line had 40 characters and this one has 26, so 14 blanks cover the old tail. The line
  // is then written a second time, which leaves the cursor right behind its text and not behind
  // the blanks.
  EXPECT_EQ("\r9 of 12 done, 1:16 elapsed" + std::string(14, ' ') + "\r9 of 12 done, 1:16 elapsed",
            line.update(9, {}, start + 76s));
  // 26 blanks match the length of the line last drawn. The erase also forgets that line, so a
  // second one returns nothing.
  EXPECT_EQ("\r" + std::string(26, ' ') + "\r", line.erase());
  EXPECT_EQ("", line.erase());
  // Once every test is done there is nothing left to wait for.
  EXPECT_EQ("", line.update(12, {}, start + 80s));
}

// Side by side, every test running is told, not the one the rows wait for;
// past a few names the rest are counted, so that the line stays short.
TEST(JudgeProgress, TellsEveryTestRunningSideBySide) {
  using namespace std::chrono_literals;
  std::vector<std::string> names;
  for (int n = 1; n <= 300; ++n) names.push_back("x_" + std::to_string(n));
  const ProgressLine::Clock::time_point start;
  // Up to five names are spelled out: with eight running, x_41 to x_45 are named and the other
  // three counted. The running indexes may have gaps, as in the second case, where x_3 is not
  // among them.
  const struct {
    std::size_t done;
    std::vector<std::size_t> running;
    std::string line;
  } cases[] = {
      {0, {0, 1, 2, 3}, "0 of 300 done, running x_1 x_2 x_3 x_4, 0:01 elapsed"},
      {1, {1, 3, 4, 5}, "1 of 300 done, running x_2 x_4 x_5 x_6, 0:01 elapsed"},
      {40,
       {40, 41, 42, 43, 44, 45, 46, 47},
       "40 of 300 done, running x_41 x_42 x_43 x_44 x_45 and 3 more, 0:01 elapsed"},
  };
  for (const auto& c : cases) {
    // A fresh line for each case keeps the padding for a longer predecessor out of the expected
    // text. One second is past the delay before the first drawing.
    ProgressLine line(true, names, start);
    EXPECT_EQ("\r" + c.line, line.update(c.done, c.running, start + 1s));
  }
}

// Where the output parts from the answer: the first token that differs,
// counted from 1, with "ends" where a file does; the bytes when the shown
// words look alike, or when every token agrees and they are wanted; a cut
// part compared only as far as it goes.
TEST(JudgeDifference, TellsTheFirstTokenThatDiffersOrTheBytes) {
  // 1024 equal digits push the one that differs far beyond both bounds, the 24 bytes of a shown
  // word and the 32 of the shown bytes. The two words therefore look the same, which is what
  // brings the bytes in.
  const std::string big(1 << 10, '5');
  // A difference in the first token gets no "token 1:" in front. 1\x01 and 1\x02 both show as
  // "1?", so the bytes follow in brackets whether wanted or not. Where the tokens agree, the text
  // without bytes is empty. In a cut output the last token may go on: the 3 of "1 2 3" could be
  // the start of 35, so it is not held against the answer.
  const struct {
    std::string output;
    bool outputWhole;
    std::string answer;
    std::string told;         // with the bytes wanted
    std::string toldWithout;  // without
  } cases[] = {
      {"7\n", true, "1\r\n", "output 7, answer 1", "output 7, answer 1"},
      {"", true, "1\r\n", "output empty, answer 1", "output empty, answer 1"},
      {"1 2 3\n", true, "1 2 4\r\n", "token 3: output 3, answer 4", "token 3: output 3, answer 4"},
      {"1 2\n", true, "1 2 4\r\n", "token 3: output ends, answer 4",
       "token 3: output ends, answer 4"},
      {"1\t2\n\n3", true, "1 2 3\r\n", "tokens as the answer's; output \"1\\t2\\n\\n3\"", ""},
      {"1\x01 2\n", true, "1\x02 2", "output 1?, answer 1? (output \"1\\x01 2\\n\")",
       "output 1?, answer 1? (output \"1\\x01 2\\n\")"},
      {big + "6", true, big + "7",
       "output " + std::string(24, '5') + "..., answer " + std::string(24, '5') + "... (output \"" +
           std::string(32, '5') + "...\")",
       "output " + std::string(24, '5') + "..., answer " + std::string(24, '5') + "... (output \"" +
           std::string(32, '5') + "...\")"},
      // A part cut in a token tells nothing of that token.
      {"1 2 3", false, "1 2 3 4", "the first tokens as the answer's; output \"1 2 3\"", ""},
      {"1 2 9", false, "1 3 9", "token 2: output 2, answer 3", "token 2: output 2, answer 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.output));
    // One difference is described twice, with the bytes wanted and without, so the second argument
    // of describeDifference alone accounts for the two texts.
    const OutputDifference difference = differenceOf(c.output, c.outputWhole, c.answer, true);
    EXPECT_EQ(c.told, describeDifference(difference, true));
    EXPECT_EQ(c.toldWithout, describeDifference(difference, false));
  }
}

// The bytes written out are safe everywhere a row goes: no control byte, no
// broken UTF-8, nothing invisible, and bounded.
TEST(JudgeDifference, ShowsBytesEscapedAndBounded) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"1670\n", "1670\\n"},
      {std::string("1\0\r\t\x1b\x7f", 6), "1\\x00\\r\\t\\x1b\\x7f"},
      {"\"\\", "\\\"\\\\"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xff\xc3 \xc2\x9b", "\\xff\\xc3 \\xc2\\x9b"},
      {"1\xc2\xa0"
       "2\xe2\x80\x8b\xef\xbb\xbf",
       "1\\u00a02\\u200b\\ufeff"},
      {std::string(40, 'x'), std::string(32, 'x') + "..."},
      // A character that would pass the bound is left out whole.
      {std::string(31, 'x') + "\xc3\xa9", std::string(31, 'x') + "..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, shownBytes(c.bytes, 32)) << ::testing::PrintToString(c.bytes);
  }
}

// The last part of the path decides, and it must match whole, with or without the prefix "cgkit-".
// So my-checker-icpc is native despite its ending, and a folder called checker-icpc counts for
// nothing.
TEST(JudgeCheckerProtocol, TheKitsCheckersAreKnownByTheirNames) {
  const struct {
    const char* path;
    CheckerProtocol protocol;
  } cases[] = {
      {"build/checker/checker-icpc", CheckerProtocol::icpc},
      {"/usr/bin/cgkit-checker-icpc", CheckerProtocol::icpc},
      {"checker-cms", CheckerProtocol::cms},
      {"/usr/bin/cgkit-checker-cms", CheckerProtocol::cms},
      {"/usr/bin/cgkit-checker", CheckerProtocol::native},
      {"./my-checker-icpc", CheckerProtocol::native},
      {"checker-icpc/validator", CheckerProtocol::native},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.protocol, protocolOfKitChecker(c.path, "cgkit-")) << c.path;
  // The option's names are matched by exact case, and an unknown one gives no protocol instead of
  // falling back to native.
  EXPECT_EQ(CheckerProtocol::icpc, checkerProtocolNamed("icpc"));
  EXPECT_EQ(std::nullopt, checkerProtocolNamed("ICPC"));
}

// A CMS checker's outcome as CMS reads it: the first line of standard
// output a float, the first line of standard error the message, stripped;
// what CMS cannot take is a failed check, never a verdict.
TEST(JudgeCheckerProtocol, ACmsCheckersOutcomeIsReadAsCmsReadsIt) {
  platform::ChildOutcome exited;
  exited.how = platform::ChildOutcome::exited;
  // A score of 1 is ok, 0 or -0 is WA, and anything between is PC with the score in the comment.
  // Single underscores between digits are taken, so 0_5e-1 is 0.5, while 1__0 and hexadecimal are
  // not numbers. nan is read as a number and then fails the range. Among the message's characters
  // U+00BF is refused and U+00C0, the next one, is taken.
  const struct {
    std::string out, err;
    std::string label, comment;
  } cases[] = {
      {"1.0\n", "ok\n", "ok", ""},
      {"1\n", "translate:success\n", "ok", "Output is correct"},
      {"  0.0  \r\nignored\n", "WA Неверный ответ\nADMIN_MESSAGE: x\n", "WA", "Неверный ответ"},
      {"+.25e0\n", "\ttranslate: partial \n", "PC", "score 0.25: Output is partially correct"},
      {"0_5e-1\n", "", "PC", "score 0.5"},
      {"-0\n", "no\n", "WA", "no"},
      {"", "x\n", "FAIL",
       "judge failed: the check failed: the checker's score is not a number: \"\""},
      {"0x1p0\n", "x\n", "FAIL",
       "judge failed: the check failed: the checker's score is not a number: \"0x1p0\""},
      {"1__0\n", "x\n", "FAIL",
       "judge failed: the check failed: the checker's score is not a number: \"1__0\""},
      {"nan\n", "x\n", "FAIL",
       "judge failed: the check failed: the checker's score nan is not from 0 to 1"},
      {"-inf\n", "x\n", "FAIL",
       "judge failed: the check failed: the checker's score -inf is not from 0 to 1"},
      {"1.5\n", "x\n", "FAIL",
       "judge failed: the check failed: the checker's score 1.5 is not from 0 to 1"},
      {"1.0\n",
       "a\x01"
       "b\n",
       "FAIL",
       "judge failed: the check failed: CMS refuses the checker's message, which holds U+0001"},
      {"1.0\n", "a\x7f\n", "FAIL",
       "judge failed: the check failed: CMS refuses the checker's message, which holds U+007F"},
      {"1.0\n", "\xc2\xbf?\n", "FAIL",
       "judge failed: the check failed: CMS refuses the checker's message, which holds U+00BF"},
      {"1.0\n", "\xc3\x80 fine\tand tab\n", "ok", "\xc3\x80 fine and tab"},
      {"1.0\n", "\xff\n", "FAIL",
       "judge failed: the check failed: the checker's standard error is not UTF-8"},
      {"\xff\n", "ok\n", "FAIL",
       "judge failed: the check failed: the checker's standard output is not UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.out) + " " + ::testing::PrintToString(c.err));
    const TestRow row = rowOfCmsCheck("x_1", exited, exited, c.out, c.err);
    EXPECT_EQ(c.label, row.label);
    EXPECT_EQ(c.comment, row.comment);
  }
  // The score is a full 1.0, yet exit status 1 makes the check fail. The standard error then
  // serves as the explanation, not as a message to the contestant.
  platform::ChildOutcome failed = exited;
  failed.exitStatus = 1;
  EXPECT_EQ("judge failed: the check failed: checker exit status 1: bad answer",
            rowOfCmsCheck("x_1", exited, failed, "1.0\n", "bad answer\n").comment);
}

TEST(JudgeCheckerProtocol, AValidatorsExitStatusIsItsVerdict) {
  platform::ChildOutcome exited;
  exited.how = platform::ChildOutcome::exited;
  platform::ChildOutcome validator = exited;
  // 42 means accepted and 43 wrong answer in this protocol. The validator's "ok" would only repeat
  // the label, so the comment stays empty.
  validator.exitStatus = 42;
  EXPECT_EQ("ok", rowOfIcpcCheck("x_1", exited, validator, "ok\n", "", "").label);
  EXPECT_EQ("", rowOfIcpcCheck("x_1", exited, validator, "ok\n", "", "").comment);
  validator.exitStatus = 43;
  // The leading "WA " is taken off because the label already says it. It has to be a word of its
  // own: "WAIT" below keeps all its letters.
  const TestRow wrong = rowOfIcpcCheck("x_1", exited, validator, "WA Неверный ответ\n", "", "");
  EXPECT_EQ("WA", wrong.label);
  EXPECT_EQ("Неверный ответ", wrong.comment);
  EXPECT_EQ("WAIT", rowOfIcpcCheck("x_1", exited, validator, "WAIT", "", "").comment);
  // Exit status 0, success for most programs, is no verdict here, and the "ok" in the message does
  // not rescue it. The explanation comes from the last argument, with its escape byte turned into
  // a blank.
  validator.exitStatus = 0;
  const TestRow failed = rowOfIcpcCheck("x_1", exited, validator, "ok\n", "", "said \x1b[2J\n");
  EXPECT_EQ("FAIL", failed.label);
  EXPECT_EQ("judge failed: the check failed: checker exit status 0, neither 42 nor 43: said  [2J",
            failed.comment);
}
