// The pure parts of judging a problem package: problem.yaml and .timelimit
// read, the default token comparison, the names and languages of
// submissions, the validator's verdicts, the rule that decides whether a
// submission kept its folder's promise, and the package's command line.
#include <gtest/gtest.h>

#include "judge/default_validation.h"
#include "judge/options.h"
#include "judge/package.h"
#include "judge/package_report.h"
#include "judge/problem_yaml.h"

using namespace judge;

TEST(ProblemYaml, ReadsWhatJudgingNeedsAndSkipsTheRest) {
  const ProblemConfig defaults = parseProblemYaml("").config;
  EXPECT_EQ("pass-fail", defaults.type);
  EXPECT_EQ("default", defaults.validation);
  EXPECT_EQ(1024, defaults.memoryMebibytes);
  EXPECT_EQ(8, defaults.outputMebibytes);
  EXPECT_EQ(5, defaults.timeMultiplier);
  EXPECT_FALSE(defaults.timeLimit);

  const struct {
    const char* yaml;
    const char* validation;
    const char* flags;
    double memory, output;
    double timeLimit;  // 0: none
  } cases[] = {
      {"name: Coloured Graph\nvalidation: custom\nlimits:\n  memory: 256\n  output: 8\n", "custom",
       "", 256, 8, 0},
      {"---\n# a comment\nlimits:   # MiB below\n    memory: 512 # MiB\n    time_limit: 2.5\n"
       "    unknown:\n      deeper: 1\n    output: 16\n",
       "default", "", 512, 16, 2.5},
      {"limits: {memory: 64, time_limit: 3,}\n", "default", "", 64, 8, 3},
      {"validation: 'custom'\nvalidator_flags: \"case_sensitive float_tolerance 1e-6\"\n", "custom",
       "case_sensitive float_tolerance 1e-6", 1024, 8, 0},
      {"keywords:\n- graph\n- colours\nname: >\n  a long\n  name\nvalidation: custom # yes\n",
       "custom", "", 1024, 8, 0},
      {"validator_flags:\nvalidation: ~\nlimits:\n", "default", "", 1024, 8, 0},
      {"validation: custom\r\nlimits:\r\n  memory: 32\r\n", "custom", "", 32, 8, 0},
      {"validator_flags: a#b 'c'\n...\nvalidation: custom\n", "default", "a#b 'c'", 1024, 8, 0},
  };
  for (const auto& c : cases) {
    const ReadConfig read = parseProblemYaml(c.yaml);
    ASSERT_EQ("", read.error) << c.yaml;
    EXPECT_EQ(c.validation, read.config.validation) << c.yaml;
    EXPECT_EQ(c.flags, read.config.validatorFlags) << c.yaml;
    EXPECT_EQ(c.memory, read.config.memoryMebibytes) << c.yaml;
    EXPECT_EQ(c.output, read.config.outputMebibytes) << c.yaml;
    EXPECT_EQ(c.timeLimit, read.config.timeLimit.value_or(0)) << c.yaml;
  }
}

TEST(ProblemYaml, RefusesWhatItCannotReadForSure) {
  const struct {
    const char* yaml;
    const char* error;
  } cases[] = {
      {"limits:\n  memory: lots\n", "line 2: limits.memory: a positive number expected"},
      {"limits:\n  memory: 0\n", "line 2: limits.memory"},
      {"limits:\n  time_limit: 0.0001\n", "line 2: limits.time_limit"},
      {"limits:\n  output:\n", "line 2: limits.output: a number expected"},
      {"limits:\n\tmemory: 1\n", "line 2: a tab in the indentation"},
      {"validation: custom\n  interactive\n", "line 2: validation goes on over more than one"},
      {"validation: \"custom\n", "line 1: validation: a quoted value that does not end"},
      {"validation: 'custom' score\n", "line 1: validation: something after a quoted value"},
      {"validation: *default\n", "line 1: validation: a value written as '*default'"},
      {"validator_flags: [a, b]\n", "line 1: validator_flags: a value written as"},
      {"limits:\n  - memory\n", "line 2: limits: a mapping expected, not a list"},
      {"limits:\n    memory: 64\n  output: 8\n", "line 3: the indentation does not match"},
      {"limits:\n  memory: 64\n    more\n", "line 3: limits.memory goes on"},
      {"limits: {memory: 64\n", "line 1: limits: write the mapping {...} on one line"},
      {"limits: big\n", "line 1: limits: a mapping expected"},
      {"- a\n", "line 1: a list where a key was expected"},
      {"name x\n", "line 1: 'key: value' expected"},
      {"  name: x\n", "line 1: an indented line before any key"},
      {"a: 1\n---\nb: 2\n", "line 2: more than one document"},
  };
  for (const auto& c : cases) {
    const std::string error = parseProblemYaml(c.yaml).error;
    EXPECT_EQ(0u, error.find(c.error)) << c.yaml << " gave: " << error;
  }
}

TEST(ProblemYaml, ReadsATimeLimitFileAndFlags) {
  EXPECT_EQ(2, parseTimeLimitFile("2\n").value_or(0));
  EXPECT_EQ(1.5, parseTimeLimitFile(" 1.5 \r\n").value_or(0));
  EXPECT_EQ(10, parseTimeLimitFile("1e1").value_or(0));
  for (const char* bad : {"", "\n", "abc", "0", "-1", "2 s", "0x10", "inf", "1e9"})
    EXPECT_FALSE(parseTimeLimitFile(bad)) << bad;
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), splitFlags(" a\tb  c \n"));
  EXPECT_TRUE(splitFlags("").empty());
}

TEST(DefaultValidation, ComparesTokensAsProblemtoolsDefaultValidator) {
  DefaultValidationFlags plain, cased, spaced, absolute, relative;
  cased.caseSensitive = true;
  spaced.spaceChangeSensitive = true;
  absolute.absoluteTolerance = 1e-3;
  relative.relativeTolerance = 1e-3;
  const struct {
    std::string answer, output;
    const DefaultValidationFlags& flags;
    const char* message;  // empty: accepted
  } cases[] = {
      {"6\n", "6", plain, ""},
      {"6\n", " 6 \r\n\n\t", plain, ""},
      {"Yes\n", "yEs\n", plain, ""},
      {"Yes\n", "yes\n", cased,
       "line 1 of the output (line 1 of the answer): expected \"Yes\", "
       "got \"yes\""},
      {"6\n", "7\n", plain,
       "line 1 of the output (line 1 of the answer): expected \"6\", got \"7\""},
      {"1\n2\n", "1 \n\n3\n", plain, "line 3 of the output (line 2 of the answer): expected"},
      {"6\n", "", plain,
       "line 1 of the output (line 1 of the answer): the output ends while the "
       "answer goes on with \"6\"; the output was empty"},
      {"6\n", " \n", plain,
       "line 2 of the output (line 1 of the answer): the output ends while "
       "the answer goes on with \"6\"; the output held nothing but white "
       "space"},
      {"1 2\n", "1\n", plain,
       "line 2 of the output (line 1 of the answer): the output ends while "
       "the answer goes on with \"2\""},
      {"6\n", "6 7\n", plain,
       "line 1 of the output (line 2 of the answer): more output after the "
       "answer: \"7\""},
      {"1.0\n", "1.0005\n", absolute, ""},
      {"1.0\n", "0x1p0\n", absolute, ""},
      {"1.0\n", "1.01\n", absolute,
       "line 1 of the output (line 1 of the answer): too far: "
       "expected \"1.0\", got \"1.01\", a difference of -0.01"},
      {"1.0\n", "nan\n", absolute,
       "line 1 of the output (line 1 of the answer): a number "
       "expected, got \"nan\""},
      {"1.0\n", "1.0\n", plain, ""},
      {"1.0\n", "1.00\n", plain, "line 1 of the output (line 1 of the answer): expected \"1.0\""},
      {"abc\n", "ABC\n", absolute, ""},
      {"1000\n", "1000.5\n", relative, ""},
      {"1000\n", "1000.5\n", absolute, "line 1 of the output (line 1 of the answer): too far"},
      {"6\n", "6\n", spaced, ""},
      {"6\n", "6", spaced,
       "line 1 of the output (line 1 of the answer): a change of space: "
       "expected a line end, got the end of the output"},
      {"6\n", "6 \n", spaced,
       "line 1 of the output (line 1 of the answer): a change of space: "
       "expected a line end, got a space"},
      {"6\n", "6\n\n", spaced,
       "line 2 of the output (line 2 of the answer): a change of space: "
       "a line end where the answer has none"},
      {"6\n", " 6\n", spaced,
       "line 1 of the output (line 1 of the answer): a change of space: "
       "a space where the answer has none"},
      // The validator compares tokens as C strings: a NUL byte ends one.
      {"6\n", std::string("6\0x\n", 4), plain, ""},
  };
  for (const auto& c : cases) {
    const DefaultVerdict verdict = validateByTokens(c.answer, c.output, c.flags);
    EXPECT_EQ(std::string(c.message).empty(), verdict.accepted) << c.answer << "|" << c.output;
    EXPECT_EQ(0u, verdict.message.find(c.message))
        << c.answer << "|" << c.output << " gave: " << verdict.message;
  }
}

TEST(DefaultValidation, TakesExactlyTheDefaultValidatorsFlags) {
  const ReadFlags all = parseDefaultValidationFlags(
      {"case_sensitive", "space_change_sensitive", "float_relative_tolerance", "0.5"});
  ASSERT_EQ("", all.error);
  EXPECT_TRUE(all.flags.caseSensitive);
  EXPECT_TRUE(all.flags.spaceChangeSensitive);
  EXPECT_EQ(0.5, all.flags.relativeTolerance);
  EXPECT_EQ(-1, all.flags.absoluteTolerance);
  const ReadFlags both = parseDefaultValidationFlags({"float_tolerance", "1e-6"});
  EXPECT_EQ(1e-6, both.flags.absoluteTolerance);
  EXPECT_EQ(1e-6, both.flags.relativeTolerance);
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"float_tolerance"},
                                             {"float_absolute_tolerance", "x"},
                                             {"ignore_case"},
                                             {"case_sensitive", ""}}) {
    EXPECT_NE("", parseDefaultValidationFlags(bad).error) << ::testing::PrintToString(bad);
  }
}

TEST(PackageContents, NamesAndLanguagesOfSubmissions) {
  for (const char* good : {"ab", "reference.cc", "a_b-c.d.cpp", "sol.c++", "x1"})
    EXPECT_TRUE(isSubmissionName(good)) << good;
  for (const char* bad : {"a", ".hidden", "_a.cc", "a.cc~", "a b.cc", "a.", "é.cc"})
    EXPECT_FALSE(isSubmissionName(bad)) << bad;

  const struct {
    std::vector<std::string> files;
    Language language;
    std::size_t sources;
  } cases[] = {
      {{"/p/a.cc"}, Language::cpp, 1},
      {{"/p/a.C"}, Language::cpp, 1},
      {{"/p/a.c++"}, Language::cpp, 1},
      {{"/p/a.c"}, Language::c, 1},
      {{"/p/a.py"}, Language::none, 0},
      {{"/p/a.cpp", "/p/b.c", "/p/a.h"}, Language::cpp, 1},  // a tie goes to C++
      {{"/p/a.cpp", "/p/b.c", "/p/c.c"}, Language::c, 2},
      {{"/p/README", "/p/x.h"}, Language::none, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> sources;
    EXPECT_EQ(c.language, languageOfFiles(c.files, sources)) << c.files[0];
    EXPECT_EQ(c.sources, sources.size()) << c.files[0];
  }
}

TEST(PackageContents, AValidatorWithNeitherBuildNorRunIsBuiltAsDomjudgeWouldBuildIt) {
  EXPECT_EQ("#!/bin/sh\n\ng++ -Wall -O2 -std=gnu++20 'check.cc' -o run\n",
            validatorBuildScript({"check.h", "check.cc"}));
  EXPECT_EQ("#!/bin/sh\n\ngcc -Wall -O2 -std=gnu11 'a.c' -o run -lm\n",
            validatorBuildScript({"z.cpp", "b.c", "a.c"}));
  EXPECT_NE(std::string::npos, validatorBuildScript({"it's.py"}).find("'it'\\''s.py'"));
  EXPECT_EQ("", validatorBuildScript({"README", "check.java"}));
}

namespace {

TestRow rowOf(Verdict verdict, const char* label, double cpu = 0.1) {
  TestRow row;
  row.test = "secret/t";
  row.verdict = verdict;
  row.label = label;
  row.cpuSeconds = cpu;
  return row;
}

Submission submissionOf(Promise promise) {
  Submission submission;
  submission.promise = promise;
  submission.name = std::string(promiseFolder(promise)) + "/x.cc";
  return submission;
}

}  // namespace

// The first test not accepted gives the verdict; ML and OL count as RTE
// and a failed check as JE, which no folder promises.
TEST(PackageVerdict, APromiseIsKeptWhenTheFirstTestNotAcceptedHasItsVerdict) {
  const TestRow ok = rowOf(Verdict::accepted, "ok", 0.25);
  const struct {
    Promise promise;
    std::vector<TestRow> rows;
    const char* got;
    bool kept;
  } cases[] = {
      {Promise::accepted, {ok, ok}, "AC", true},
      {Promise::accepted, {ok, rowOf(Verdict::wrongAnswer, "WA")}, "WA", false},
      {Promise::wrongAnswer, {ok, rowOf(Verdict::wrongAnswer, "WA")}, "WA", true},
      {Promise::wrongAnswer, {ok, ok}, "AC", false},
      {Promise::wrongAnswer, {rowOf(Verdict::timeLimit, "TL")}, "TLE", false},
      {Promise::timeLimit, {ok, rowOf(Verdict::timeLimit, "TL")}, "TLE", true},
      {Promise::runtimeError, {rowOf(Verdict::runtimeError, "RE")}, "RTE", true},
      {Promise::runtimeError, {rowOf(Verdict::memoryLimit, "ML")}, "RTE", true},
      {Promise::runtimeError, {rowOf(Verdict::outputLimit, "OL")}, "RTE", true},
      {Promise::runtimeError, {rowOf(Verdict::checkFailed, "FAIL")}, "JE", false},
      {Promise::accepted, {rowOf(Verdict::checkFailed, "FAIL")}, "JE", false},
  };
  for (const auto& c : cases) {
    const SubmissionResult result = resultOfTests(submissionOf(c.promise), c.rows);
    EXPECT_EQ(c.got, result.got) << promiseFolder(c.promise) << " " << c.rows.back().label;
    EXPECT_EQ(c.kept, result.kept) << promiseFolder(c.promise) << " " << c.rows.back().label;
    double slowest = 0;
    for (const TestRow& row : c.rows) slowest = std::max(slowest, row.cpuSeconds);
    EXPECT_EQ(slowest, result.cpuSeconds);
  }
  EXPECT_EQ("2 tests accepted", resultOfTests(submissionOf(Promise::accepted), {ok, ok}).details);
  TestRow wrong = rowOf(Verdict::wrongAnswer, "WA");
  wrong.comment = "expected 6";
  EXPECT_EQ("on secret/t: WA expected 6",
            resultOfTests(submissionOf(Promise::wrongAnswer), {ok, wrong}).details);

  const SubmissionResult broken =
      resultOfCompileError(submissionOf(Promise::wrongAnswer), "x.cc:1: error\n\x1b[31mmore\n");
  EXPECT_EQ("CE", broken.got);
  EXPECT_FALSE(broken.kept);
  EXPECT_EQ("does not build: x.cc:1: error  [31mmore", broken.details);
}

TEST(PackageVerdict, TheTimeLimitFromTheAcceptedSubmissionsIsProblemtools) {
  EXPECT_EQ(1, timeLimitFromAccepted(0.004, 5));
  EXPECT_EQ(1, timeLimitFromAccepted(0.29, 5));
  EXPECT_EQ(2, timeLimitFromAccepted(0.3, 5));
  EXPECT_EQ(4, timeLimitFromAccepted(2, 2));
}

TEST(PackageVerdict, OnlyExitStatus42AcceptsAnd43Rejects) {
  platform::ChildOutcome solution;
  solution.how = platform::ChildOutcome::exited;
  solution.cpuSeconds = 0.5;
  platform::ChildOutcome validator = solution;
  validator.exitStatus = 42;
  const TestRow accepted = rowOfValidator("sample/1", solution, validator, "fine", "");
  EXPECT_EQ(Verdict::accepted, accepted.verdict);
  EXPECT_EQ(0.5, accepted.cpuSeconds);
  validator.exitStatus = 43;
  const TestRow wrong = rowOfValidator("sample/1", solution, validator, "WA 7\n\x1b[2J\n", "");
  EXPECT_EQ(Verdict::wrongAnswer, wrong.verdict);
  // The label that starts the kit's validator's message is shown once.
  EXPECT_EQ("7  [2J", wrong.comment);
  EXPECT_EQ("on sample/1: WA 7  [2J",
            resultOfTests(submissionOf(Promise::wrongAnswer), {wrong}).details);
  const TestRow own = rowOfValidator("sample/1", solution, validator, "WAITED 7\n", "");
  EXPECT_EQ("on sample/1: WA WAITED 7",
            resultOfTests(submissionOf(Promise::wrongAnswer), {own}).details);
  for (const int status : {0, 1, 2, 44}) {
    validator.exitStatus = status;
    const TestRow failed = rowOfValidator("sample/1", solution, validator, "", "bad answer\n");
    EXPECT_EQ(Verdict::checkFailed, failed.verdict) << status;
    EXPECT_EQ("check failed: output validator exit status " + std::to_string(status) +
                  ", neither 42 nor 43: bad answer",
              failed.comment);
  }
  validator.how = platform::ChildOutcome::signalled;
  validator.signal = 11;
  EXPECT_EQ("check failed: the output validator was killed by signal 11",
            rowOfValidator("sample/1", solution, validator, "", "").comment);
  validator.how = platform::ChildOutcome::wallLimit;
  EXPECT_EQ(Verdict::checkFailed, rowOfValidator("sample/1", solution, validator, "", "").verdict);
}

TEST(PackageReport, RowsSummaryAndJson) {
  const SubmissionResult kept =
      resultOfTests(submissionOf(Promise::accepted), {rowOf(Verdict::accepted, "ok", 0.004)});
  EXPECT_EQ("accepted/x.cc AC       AC     0.004 s  kept     1 test accepted\n",
            formatSubmissionRow(kept, 13, false));
  Submission python = submissionOf(Promise::wrongAnswer);
  python.name = "wrong_answer/x.py";
  python.skipped = "not judged";
  const SubmissionResult skipped = resultOfSkipped(python);
  EXPECT_EQ("wrong_answer/x.py WA       -          - s  skipped  not judged\n",
            formatSubmissionRow(skipped, 13, false));
  const SubmissionResult broken =
      resultOfTests(submissionOf(Promise::timeLimit), {rowOf(Verdict::accepted, "ok")});
  EXPECT_NE(std::string::npos, formatSubmissionRow(broken, 13, true).find("\x1b[31mBROKEN"));
  EXPECT_EQ("3 submissions: 1 kept, 1 BROKEN, 1 skipped - NOT as promised\n",
            formatPackageSummary({kept, broken, skipped}, false));
  EXPECT_EQ("2 submissions: 1 kept, 1 skipped - all as promised\n",
            formatPackageSummary({kept, skipped}, false));

  const std::string json =
      formatPackageJson({"/p \"q\"", 2.0, ".timelimit", 256, 8, {kept, skipped}, true});
  for (const char* part :
       {"\"package\": \"/p \\\"q\\\"\"", "\"time_limit_seconds\": 2.000",
        "\"time_limit_from\": \".timelimit\"", "\"memory_mib\": 256", "\"all_kept\": true",
        "{\"submission\": \"accepted/x.cc\", \"expected\": \"AC\", \"got\": \"AC\", \"promise\": "
        "\"kept\"",
        "\"got\": null, \"promise\": \"skipped\"",
        "{\"test\": \"secret/t\", \"verdict\": \"ok\""}) {
    EXPECT_NE(std::string::npos, json.find(part)) << part << " in " << json;
  }
}

TEST(PackageOptions, APackageIsJudgedWithoutASolution) {
  ParsedOptions parsed = parseOptions({"--package", "p", "--verbose", "--cpu-limit", "3"});
  ASSERT_EQ("", parsed.error);
  EXPECT_EQ("p", parsed.options.package);
  EXPECT_TRUE(parsed.options.verbose);
  EXPECT_TRUE(parsed.options.cpuGiven);
  EXPECT_FALSE(parsed.options.memoryGiven);

  // A folder with no solution is good only when it turns out a package.
  parsed = parseOptions({"--json", "f", "p"});
  EXPECT_EQ("no '--' before the solution", parsed.error);
  EXPECT_TRUE(parsed.packageCandidate);
  EXPECT_EQ("", packageError(parsed.options));
  EXPECT_FALSE(parseOptions({"t", "--", "s"}).packageCandidate);

  const std::vector<std::vector<std::string>> bad = {
      {"--package", "p", "--", "s"},     {"--package", "p", "t"},
      {"--package", "p", "--files"},     {"--package", "p", "--jobs", "2"},
      {"--package", "p", "--html", "h"}, {"--package"},
      {"--verbose", "t", "--", "s"},     {"--package", "p", "--checker", "c"},
  };
  for (const auto& arguments : bad) {
    EXPECT_NE("", parseOptions(arguments).error) << ::testing::PrintToString(arguments);
  }
}
