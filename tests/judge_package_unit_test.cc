// The pure parts of judging a problem package: problem.yaml and .timelimit
// read, the default token comparison, the names and languages of
// submissions, the validator's verdicts, the rule that decides whether a
// submission kept its folder's promise, and the package's command line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "judge/default_validation.h"
#include "judge/options.h"
#include "judge/package.h"
#include "judge/package_report.h"
#include "judge/problem_yaml.h"
#include "judge/shown_name.h"
#include "judge/submissions_yaml.h"
#include "judge/verdict_permission.h"

using namespace judge;

// The empty text is accepted, and the defaults it gives are what the rows below fall back on: the
// row that sets memory to 64 and no output limit still expects 8 MiB of output.
TEST(ProblemYaml, ReadsWhatJudgingNeedsAndSkipsTheRest) {
  const ProblemConfig defaults = parseProblemYaml("").config;
  EXPECT_EQ("pass-fail", defaults.type);
  EXPECT_EQ("default", defaults.validation);
  EXPECT_EQ(1024, defaults.memoryMebibytes);
  EXPECT_EQ(8, defaults.outputMebibytes);
  EXPECT_EQ(5, defaults.timeMultiplier);
  // The time limit has no default number. It stays an empty optional, so a caller can tell a
  // problem that sets none from one that does.
  EXPECT_FALSE(defaults.timeLimit);

  // A row holds the expected value of the whole set, including what its text leaves out. The row
  // with bare keys and '~' expects plain defaults: a null at the top level counts as a key not
  // given, whereas the next test refuses a null under limits.output.
  const struct {
    const char* yaml;
    const char* validation;
    const char* flags;
    double memory, output;
    // The loop reads the optional with value_or(0), which is why 0 can stand for an absent limit
    // in this column.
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
      {"validator_flags: a#b 'c'\n...\n", "default", "a#b 'c'", 1024, 8, 0},
      // A real parser reads what YAML allows: a value over two lines, an
      // indented document, anchors and aliases, a byte-order mark.
      {"validation: custom\n  interactive\n", "custom interactive", "", 1024, 8, 0},
      {"  validation: custom\n  limits: {memory: &m 64, output: *m}\n", "custom", "", 64, 64, 0},
      {"\xEF\xBB\xBFvalidator_flags: |\n  case_sensitive\n", "default", "case_sensitive\n", 1024, 8,
       0},
  };
  for (const auto& c : cases) {
    const ReadConfig read = parseProblemYaml(c.yaml);
    // ASSERT leaves the whole test at the first refused text, so later rows do not run. The EXPECT
    // lines after it let the remaining rows go on.
    ASSERT_EQ("", read.error) << c.yaml;
    EXPECT_EQ(c.validation, read.config.validation) << c.yaml;
    EXPECT_EQ(c.flags, read.config.validatorFlags) << c.yaml;
    // Comparing doubles exactly is sound here, since whole numbers and 2.5 have exact binary
    // forms. A row with a limit such as 0.1 would rely on both sides rounding alike.
    EXPECT_EQ(c.memory, read.config.memoryMebibytes) << c.yaml;
    EXPECT_EQ(c.output, read.config.outputMebibytes) << c.yaml;
    EXPECT_EQ(c.timeLimit, read.config.timeLimit.value_or(0)) << c.yaml;
  }
}

TEST(ProblemYaml, RefusesWhatItCannotReadForSure) {
  const struct {
    // A std::string and not a const char*, because some rows hold NUL bytes and give their length:
    // std::string("\n\0n", 3) would end after its first byte as a C string.
    std::string yaml;
    const char* error;
  } cases[] = {
      {"limits:\n  memory: lots\n", "line 2: limits.memory: a positive number expected"},
      {"limits:\n  memory: 0\n", "line 2: limits.memory"},
      {"limits:\n  time_limit: 0.0001\n", "line 2: limits.time_limit"},
      {"limits:\n  output:\n", "line 2: limits.output: a number expected"},
      {"limits:\n  memory: 64\n    more\n",
       "line 2: limits.memory: a positive number expected, "
       "not '64 more'"},
      {"limits:\n\tmemory: 1\n", "line 2: "},
      {"validation: 'custom' score\n", "line 1: "},
      {"validation: *default\n", "line 1: the referenced anchor is not defined"},
      {"validation: [custom]\n", "line 1: validation: a single value expected"},
      {"validator_flags: [a, b]\n", "line 1: validator_flags: a single value expected"},
      {"validator_flags: {a: b}\n", "line 1: validator_flags: a single value expected"},
      {"limits:\n  - memory\n", "line 2: limits: a mapping expected"},
      {"limits:\n    memory: 64\n  output: 8\n", "line 3: "},
      {"limits: {memory: 64\n", "line 2: "},
      {"limits: big\n", "line 1: limits: a mapping expected"},
      {"- a\n", "line 1: problem.yaml holds no mapping"},
      {"name x\n", "line 1: problem.yaml holds no mapping"},
      // A last key with no ':' after it is no YAML, as it would be with a
      // line more after it.
      {"validation: custom\nlimits\n", "line 2: a ':' expected after the key"},
      {"limits:\n  memory: 64\n  output\n", "line 3: a ':' expected after the key"},
      {"validation: custom\n[limits]", "line 2: a ':' expected after the key"},
      // A quote that does not end is no YAML either, whatever ends the text.
      {"validator_flags: \"case_sensitive\n", "line 1: a quoted value that does not end"},
      {"validation: 'custom\n# more\n\n", "line 2: a quoted value that does not end"},
      {"limits:\n  memory: '64", "line 2: a quoted value that does not end"},
      {"validator_flags: \"\n", "line 1: a quoted value that does not end"},
      {"\xEF\xBB\xBFvalidation: '", "line 1: a quoted value that does not end"},
      {"type: x\nvalidation: !x \"", "line 2: a quoted value that does not end"},
      // No guess at UTF-16 from NUL bytes or a byte-order mark: the text is
      // UTF-8.
      {std::string("\n\0n", 3), "line 2: a NUL byte"},
      {std::string("a: b\r\n\0n", 7), "line 2: a NUL byte"},
      {"\xFE\xFF\xFF\x96 :", "line 1: a UTF-16 byte-order mark"},
      {"\xFF\xFEvalidation: custom\n", "line 1: a UTF-16 byte-order mark"},
      // Where yaml-cpp alone would read on for ever.
      {",", "line 1: a ',' where no value can start"},
      {"{validation: custom},\n", "line 1: a ',' where no value can start"},
      {"- a\n,", "line 2: a ',' where no value can start"},
      {"a: 1\n---\nb: 2\n", "line 3: more than one document"},
      {"validation: custom\nvalidation: default\n", "line 2: validation is given twice"},
      {"limits:\n  memory: 1\n  memory: 2\n", "line 3: limits.memory is given twice"},
      {"problem_format_version: 2024-01\n",
       "line 1: problem_format_version '2024-01': only the formats legacy, 2023-07-draft and "
       "2025-09 are judged here"},
      {"problem_format_version: [2025-09]\n", "line 1: problem_format_version: a single value"},
      {"problem_format_version: 2025-09\nvalidation: custom\n",
       "line 2: validation is the legacy format's"},
      {"problem_format_version: 2023-07-draft\nvalidator_flags: case_sensitive\n",
       "line 2: validator_flags is the legacy format's"},
      {"problem_format_version: 2025-09\nlimits:\n  time_multiplier: 3\n",
       "line 3: limits.time_multiplier is the legacy format's"},
      {"problem_format_version: 2025-09\nlimits:\n  time_multipliers:\n    ac_to_time_limit: 0.5\n",
       "line 4: limits.time_multipliers.ac_to_time_limit: at least 1 expected"},
      {"problem_format_version: 2025-09\ntype: [pass-fail, {a: b}]\n",
       "line 2: type: a list of plain values expected"},
  };
  for (const auto& c : cases) {
    const std::string error = parseProblemYaml(c.yaml).error;
    EXPECT_EQ(0u, error.find(c.error)) << c.yaml << " gave: " << error;
  }
  // What would take the parser deep is refused, not a crash, and no
  // exception of it leaves the reader.
  for (const std::string& deep :
       {"limits: " + std::string(100000, '['), "limits: " + std::string(100000, '{'),
        std::string("\xff\xfe\x00\x01: [", 8)}) {
    // The length 8 of the last text counts the NUL that ends its literal: there are seven bytes
    // before it. The other two nest 100000 levels, where a reader that recursed without a bound
    // could run out of stack and take the whole test program with it.
    EXPECT_NE("", parseProblemYaml(deep).error);
    // The reader of submissions.yaml gets the same texts, so a bound on depth or a catch that one
    // reader has and the other lacks shows up here.
    EXPECT_NE("", parseSubmissionsYaml(deep).error);
  }
  // A CR at the end ends the line: it is no part of the value.
  EXPECT_EQ("custom", parseProblemYaml("validation: custom\r").config.validation);
  // A quote that does not end is refused, and so never custom validation.
  EXPECT_NE("", parseProblemYaml("validation: \"custom\n").error);
  // The config is looked at although the text was refused: a caller that forgets to check the
  // error still must not find custom validation in it.
  EXPECT_NE("custom", parseProblemYaml("validation: \"custom\n").config.validation);
}

// Each format's keys, and its defaults where it gives none: legacy's
// multiplier and margin, the newer formats' time_multipliers and
// resolution, a list of types.
TEST(ProblemYaml, ReadsEachFormatsKeys) {
  // The newer formats' names land in the same fields as the legacy ones: ac_to_time_limit: 3 is
  // read as the multiplier and time_limit_to_tle: 2 as the margin. In the legacy row
  // time_multipliers holds a plain word where the newer formats have a mapping, and that is no
  // error, as the key is not legacy's.
  const struct {
    const char* yaml;
    // Several spellings lead to one value: a missing version, legacy and legacy-icpc are all
    // legacy, and 2023-07 means the same as 2023-07-draft.
    FormatVersion format;
    double multiplier, margin, resolution;
    // A list of types is joined with spaces, so [pass-fail, interactive] becomes "pass-fail
    // interactive", and a list of one cannot be told from the plain value.
    const char* type;
  } cases[] = {
      {"", FormatVersion::legacy, 5, 2, 1, "pass-fail"},
      {"problem_format_version: legacy\nlimits:\n  time_multiplier: 3\n  time_safety_margin: 1.5\n"
       "  time_multipliers: ignored\n",
       FormatVersion::legacy, 3, 1.5, 1, "pass-fail"},
      {"problem_format_version: legacy-icpc\n", FormatVersion::legacy, 5, 2, 1, "pass-fail"},
      {"problem_format_version: 2023-07-draft\n", FormatVersion::draft2023_07, 2, 1.5, 1,
       "pass-fail"},
      {"problem_format_version: '2023-07'\ntype: [pass-fail]\n", FormatVersion::draft2023_07, 2,
       1.5, 1, "pass-fail"},
      {"problem_format_version: 2025-09\ntype: [pass-fail, interactive]\nlimits:\n"
       "  time_multipliers: {ac_to_time_limit: 3, time_limit_to_tle: 2}\n  time_resolution: 0.5\n",
       FormatVersion::v2025_09, 3, 2, 0.5, "pass-fail interactive"},
  };
  for (const auto& c : cases) {
    const ReadConfig read = parseProblemYaml(c.yaml);
    ASSERT_EQ("", read.error) << c.yaml;
    EXPECT_EQ(c.format, read.config.format) << c.yaml;
    EXPECT_EQ(c.multiplier, read.config.timeMultiplier) << c.yaml;
    EXPECT_EQ(c.margin, read.config.timeSafetyMargin) << c.yaml;
    EXPECT_EQ(c.resolution, read.config.timeResolution) << c.yaml;
    EXPECT_EQ(c.type, read.config.type) << c.yaml;
  }
}

// The file must hold one number and nothing else but white space around it. A refusal is an empty
// optional, which value_or(0) turns into a 0 that none of the expected limits equals.
TEST(ProblemYaml, ReadsATimeLimitFileAndFlags) {
  EXPECT_EQ(2, parseTimeLimitFile("2\n").value_or(0));
  EXPECT_EQ(1.5, parseTimeLimitFile(" 1.5 \r\n").value_or(0));
  EXPECT_EQ(10, parseTimeLimitFile("1e1").value_or(0));
  // Being a number is not enough. 0 and -1 are no limits, 0x10 and inf are forms that strtod would
  // take, and 1e9 is refused although 1e1 above is read, so there is an upper bound as well.
  for (const char* bad : {"", "\n", "abc", "0", "-1", "2 s", "0x10", "inf", "1e9"})
    EXPECT_FALSE(parseTimeLimitFile(bad)) << bad;
  // A run of blanks, tabs or line ends separates flags once, and those at either end add nothing.
  // An empty flag let through here would make parseDefaultValidationFlags refuse the list.
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), splitFlags(" a\tb  c \n"));
  EXPECT_TRUE(splitFlags("").empty());
}

TEST(DefaultValidation, ComparesTokensAsProblemtoolsDefaultValidator) {
  // Each of the last four differs from plain in a single setting, so a row that changes its result
  // between two of them shows the effect of that setting alone.
  DefaultValidationFlags plain, cased, spaced, absolute, relative;
  cased.caseSensitive = true;
  spaced.spaceChangeSensitive = true;
  // With 1e-3 allowed, 1.0005 is 0.0005 away from 1.0 and passes, while 1.01 is 0.01 away and does
  // not.
  absolute.absoluteTolerance = 1e-3;
  // The same figure as a relative tolerance grows with the answer: at 1000 it allows a distance of
  // 1, so 1000.5 passes here and is too far under the absolute one.
  relative.relativeTolerance = 1e-3;
  const struct {
    std::string answer, output;
    // The rows refer to the locals above and do not copy them. Those must outlive the table, and
    // changing one after it would change its rows too.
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
    // The verdict is derived from the message column: a row with an empty message expects
    // acceptance, and one with a message expects a refusal.
    EXPECT_EQ(std::string(c.message).empty(), verdict.accepted) << c.answer << "|" << c.output;
    // An empty string is found at position 0 of any text, so this line checks nothing for accepted
    // rows. For the others the message has to begin with the expected words.
    EXPECT_EQ(0u, verdict.message.find(c.message))
        << c.answer << "|" << c.output << " gave: " << verdict.message;
  }
}

TEST(DefaultValidation, TakesExactlyTheDefaultValidatorsFlags) {
  // A tolerance's number is a separate element after its flag, the shape splitFlags gives, and not
  // joined to the flag with '='.
  const ReadFlags all = parseDefaultValidationFlags(
      {"case_sensitive", "space_change_sensitive", "float_relative_tolerance", "0.5"});
  ASSERT_EQ("", all.error);
  EXPECT_TRUE(all.flags.caseSensitive);
  EXPECT_TRUE(all.flags.spaceChangeSensitive);
  EXPECT_EQ(0.5, all.flags.relativeTolerance);
  // -1 stands for a tolerance that was not given. It cannot be confused with a tolerance of 0, and
  // the relative flag leaves the absolute one at it.
  EXPECT_EQ(-1, all.flags.absoluteTolerance);
  // float_tolerance is the one flag here that sets two fields, the absolute and the relative
  // tolerance, to the same number.
  const ReadFlags both = parseDefaultValidationFlags({"float_tolerance", "1e-6"});
  EXPECT_EQ(1e-6, both.flags.absoluteTolerance);
  EXPECT_EQ(1e-6, both.flags.relativeTolerance);
  // Four ways to be wrong: a tolerance with no number after it, one followed by something that is
  // no number, a flag that is not known, and an empty flag behind a good one.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"float_tolerance"},
                                             {"float_absolute_tolerance", "x"},
                                             {"ignore_case"},
                                             {"case_sensitive", ""}}) {
    EXPECT_NE("", parseDefaultValidationFlags(bad).error) << ::testing::PrintToString(bad);
  }
}

TEST(PackageContents, NamesAndLanguagesOfSubmissions) {
  // Dots, underscores, hyphens and plus signs are allowed inside a name, and a plus sign may end
  // it.
  for (const char* good : {"ab", "reference.cc", "a_b-c.d.cpp", "sol.c++", "x1"})
    EXPECT_TRUE(isSubmissionName(good)) << good;
  // The first is too short, as a name needs two characters. The others fail on their first
  // character, on their last one, or on a character outside the allowed set, which is ASCII: the é
  // is refused.
  for (const char* bad : {"a", ".hidden", "_a.cc", "a.cc~", "a b.cc", "a.", "é.cc"})
    EXPECT_FALSE(isSubmissionName(bad)) << bad;

  // The language with more source files wins, and sources then holds the files of that language
  // alone. With a.cpp, b.c and c.c it is C with 2 sources, and a.cpp is left out. Headers and
  // files such as README are not counted, and the case of the ending matters: .C is C++ and .c is
  // C.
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
    // An output parameter, made anew for each row so that its size counts this row's files and
    // none of an earlier one.
    std::vector<std::string> sources;
    EXPECT_EQ(c.language, languageOfFiles(c.files, sources)) << c.files[0];
    EXPECT_EQ(c.sources, sources.size()) << c.files[0];
  }
}

TEST(PackageContents, AValidatorWithNeitherBuildNorRunIsBuiltAsDomjudgeWouldBuildIt) {
  // The header is left off the command line although it is listed first. The source's name is in
  // single quotes because the script is run by a shell.
  EXPECT_EQ("#!/bin/sh\n\ng++ -Wall -O2 -std=gnu++20 'check.cc' -o run\n",
            validatorBuildScript({"check.h", "check.cc"}));
  // One source is compiled, not all that share its language: a.c is taken, first by name though
  // last in the list, and b.c is not on the command line.
  EXPECT_EQ("#!/bin/sh\n\ngcc -Wall -O2 -std=gnu11 'a.c' -o run -lm\n",
            validatorBuildScript({"z.cpp", "b.c", "a.c"}));
  // A single quote cannot stand inside single quotes in a shell. The name is therefore closed,
  // given an escaped quote and opened again: it's.py becomes 'it'\''s.py', which the shell reads
  // back as one word.
  EXPECT_NE(std::string::npos, validatorBuildScript({"it's.py"}).find("'it'\\''s.py'"));
  // An empty script is the answer when none of the files is in a language a script can be written
  // for. A caller has to check for it before trying to build.
  EXPECT_EQ("", validatorBuildScript({"README", "check.java"}));
}

namespace {

// Makes the result of a single test. The test's name is fixed, so expected texts such as "on
// secret/t: WA expected 6" depend on it, and the comment is left for the caller to fill.
TestRow rowOf(Verdict verdict, const char* label, double cpu = 0.1) {
  TestRow row;
  row.test = "secret/t";
  row.verdict = verdict;
  row.label = label;
  row.cpuSeconds = cpu;
  return row;
}

// Makes a submission whose name agrees with its promise, as one found in that folder would be:
// Promise::accepted gives accepted/x.cc. It is not skipped unless the caller sets a reason.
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
  // Its 0.25 s is more than the 0.1 s that rowOf gives by default. In the mixed rows the slowest
  // test is thus an accepted one, and a result that took the time of the failing test would be
  // noticed.
  const TestRow ok = rowOf(Verdict::accepted, "ok", 0.25);
  const struct {
    Promise promise;
    std::vector<TestRow> rows;
    // This is the submission's verdict, spelled differently from the label of a test: a row
    // labelled TL gives TLE, and one labelled FAIL gives JE.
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
    // The promise is carried by the submission and the verdicts by the rows. resultOfTests brings
    // the two together and decides both got and kept.
    const SubmissionResult result = resultOfTests(submissionOf(c.promise), c.rows);
    EXPECT_EQ(c.got, result.got) << promiseFolder(c.promise) << " " << c.rows.back().label;
    EXPECT_EQ(c.kept, result.kept) << promiseFolder(c.promise) << " " << c.rows.back().label;
    // The time reported for a submission is the largest over its rows, whichever verdict they
    // have. It is worked out again here and not written into the table.
    double slowest = 0;
    for (const TestRow& row : c.rows) slowest = std::max(slowest, row.cpuSeconds);
    EXPECT_EQ(slowest, result.cpuSeconds);
  }
  EXPECT_EQ("2 tests accepted", resultOfTests(submissionOf(Promise::accepted), {ok, ok}).details);
  TestRow wrong = rowOf(Verdict::wrongAnswer, "WA");
  wrong.comment = "expected 6";
  // The details name the deciding test, then its label, then its comment. The accepted row before
  // it leaves no trace.
  EXPECT_EQ("on secret/t: WA expected 6",
            resultOfTests(submissionOf(Promise::wrongAnswer), {ok, wrong}).details);

  // A submission that does not build has no test rows, so its result is made from the compiler's
  // output. CE is not what wrong_answer promises, and the promise counts as broken.
  const SubmissionResult broken =
      resultOfCompileError(submissionOf(Promise::wrongAnswer), "x.cc:1: error\n\x1b[31mmore\n");
  EXPECT_EQ("CE", broken.got);
  EXPECT_FALSE(broken.kept);
  // A line end and an escape byte each become a space, which gives the two spaces before
  // "[31mmore". The line end at the very end is dropped, so the details stay on one line and
  // cannot colour a terminal.
  EXPECT_EQ("does not build: x.cc:1: error  [31mmore", broken.details);
}

// The smallest multiple of the resolution at least the slowest accepted
// run times the multiplier, as the formats (and problemtools master) set it.
TEST(PackageVerdict, TheTimeLimitFromTheAcceptedSubmissionsIsTheFormats) {
  // With no third argument the resolution is 1 second. 0.004 times 5 is 0.02, which rounds up to
  // one whole step, so even a very quick solution gets a limit above zero.
  EXPECT_EQ(1, timeLimitFromAccepted(0.004, 5));
  EXPECT_EQ(1, timeLimitFromAccepted(0.2, 5));  // 0.2 times 5 is not a hair over 1
  EXPECT_EQ(2, timeLimitFromAccepted(0.29, 5));
  EXPECT_EQ(2, timeLimitFromAccepted(0.3, 5));
  // 2 times 2 is already a multiple of the resolution and stays 4: rounding up does not add a step
  // to an exact result.
  EXPECT_EQ(4, timeLimitFromAccepted(2, 2));
  // 0.2 times 2 is 0.4, and the next multiple of 0.25 is 0.5.
  EXPECT_DOUBLE_EQ(0.5, timeLimitFromAccepted(0.2, 2, 0.25));
  EXPECT_DOUBLE_EQ(0.25, timeLimitFromAccepted(0.001, 2, 0.25));
}

TEST(PackageVerdict, OnlyExitStatus42AcceptsAnd43Rejects) {
  platform::ChildOutcome solution;
  solution.how = platform::ChildOutcome::exited;
  solution.cpuSeconds = 0.5;
  // The copy takes over that the process exited, without which the exit status would have no
  // meaning. The cases below change just this outcome, while the solution's stays that of a clean
  // exit.
  platform::ChildOutcome validator = solution;
  validator.exitStatus = 42;
  // After the two outcomes come two texts. The first becomes the comment when the validator
  // rejects, and the second is added to the comment of a failed check.
  const TestRow accepted = rowOfValidator("sample/1", solution, validator, "fine", "");
  EXPECT_EQ(Verdict::accepted, accepted.verdict);
  EXPECT_EQ(0.5, accepted.cpuSeconds);
  validator.exitStatus = 43;
  const TestRow wrong = rowOfValidator("sample/1", solution, validator, "WA 7\n\x1b[2J\n", "");
  EXPECT_EQ(Verdict::wrongAnswer, wrong.verdict);
  // The label that starts the kit's validator's message is shown once.
  EXPECT_EQ("7  [2J", wrong.comment);
  // The row's label is put before its comment here. Had the comment kept its own WA, the details
  // would read "WA WA 7".
  EXPECT_EQ("on sample/1: WA 7  [2J",
            resultOfTests(submissionOf(Promise::wrongAnswer), {wrong}).details);
  // The label is taken off only as a word of its own. WAITED merely begins with the same letters,
  // so it stays whole.
  const TestRow own = rowOfValidator("sample/1", solution, validator, "WAITED 7\n", "");
  EXPECT_EQ("on sample/1: WA WAITED 7",
            resultOfTests(submissionOf(Promise::wrongAnswer), {own}).details);
  // 0 and 1, the usual success and failure of a program, mean neither here. A validator that ends
  // with 0 has not accepted anything, and the blame goes to the check and not to the solution.
  for (const int status : {0, 1, 2, 44}) {
    validator.exitStatus = status;
    const TestRow failed = rowOfValidator("sample/1", solution, validator, "", "bad answer\n");
    EXPECT_EQ(Verdict::checkFailed, failed.verdict) << status;
    EXPECT_EQ("check failed: output validator exit status " + std::to_string(status) +
                  ", neither 42 nor 43: bad answer",
              failed.comment);
  }
  // The exit status is still 44 from the loop above. Once the process was killed the status plays
  // no part, and the comment names the signal instead.
  validator.how = platform::ChildOutcome::signalled;
  validator.signal = 11;
  EXPECT_EQ("check failed: the output validator was killed by signal 11",
            rowOfValidator("sample/1", solution, validator, "", "").comment);
  // A validator that runs out of time is a failed check too. It must not turn into a time limit
  // verdict against the solution, which had exited normally.
  validator.how = platform::ChildOutcome::wallLimit;
  EXPECT_EQ(Verdict::checkFailed, rowOfValidator("sample/1", solution, validator, "", "").verdict);
}

TEST(PackageReport, RowsSummaryAndJson) {
  const SubmissionResult kept =
      resultOfTests(submissionOf(Promise::accepted), {rowOf(Verdict::accepted, "ok", 0.004)});
  // 13 is the width of the name column and exactly the length of accepted/x.cc. The false turns
  // colour off, so the text can be compared as a whole.
  EXPECT_EQ("accepted/x.cc AC       AC     0.004 s  kept     1 test accepted\n",
            formatSubmissionRow(kept, 13, false));
  Submission python = submissionOf(Promise::wrongAnswer);
  python.name = "wrong_answer/x.py";
  // The text is both the mark and the reason: a submission with a reason here counts as skipped,
  // and the row shows it where the details would stand.
  python.skipped = "not judged";
  const SubmissionResult skipped = resultOfSkipped(python);
  // A name longer than the column, 17 characters here, is printed in full and pushes the rest to
  // the right. Verdict and time are dashes, since nothing was run.
  EXPECT_EQ("wrong_answer/x.py WA       -          - s  skipped  not judged\n",
            formatSubmissionRow(skipped, 13, false));
  // Every test accepted is a broken promise for a submission in time_limit_exceeded, although
  // nothing went wrong in the run itself.
  const SubmissionResult broken =
      resultOfTests(submissionOf(Promise::timeLimit), {rowOf(Verdict::accepted, "ok")});
  EXPECT_NE(std::string::npos, formatSubmissionRow(broken, 13, true).find("\x1b[31mBROKEN"));
  // A skipped submission is counted but breaks nothing. It is the BROKEN one that turns the
  // ending, and in the next summary, without it, that part is left out and not shown as 0.
  EXPECT_EQ("3 submissions: 1 kept, 1 BROKEN, 1 skipped - NOT as promised\n",
            formatPackageSummary({kept, broken, skipped}, false));
  EXPECT_EQ("2 submissions: 1 kept, 1 skipped - all as promised\n",
            formatPackageSummary({kept, skipped}, false));

  PackageJson report;
  // Quotes and a byte that is not UTF-8 in one name: the quotes must be escaped for the text to
  // parse, and the byte must be replaced.
  report.package = "/p \"q\"\xff";
  report.timeLimit = 2.0;
  report.timeLimitFrom = ".timelimit";
  report.memoryMebibytes = 256;
  report.outputMebibytes = 8;
  report.results = {kept, skipped};
  report.allKept = true;
  // The text is kept beside its parsed form, because the parsed values say nothing about the
  // layout in lines that the last check looks at.
  const std::string text = formatPackageJson(report);
  // JSON, which a raw byte that is not UTF-8 would break.
  const nlohmann::json json = nlohmann::json::parse(text);
  // The lone byte 0xFF comes back as U+FFFD, the replacement character, which is three bytes in
  // UTF-8.
  EXPECT_EQ("/p \"q\"\xEF\xBF\xBD", json["package"]);
  EXPECT_EQ(2.0, json["time_limit_seconds"]);
  EXPECT_EQ(".timelimit", json["time_limit_from"]);
  EXPECT_EQ(256, json["memory_mib"]);
  EXPECT_EQ(true, json["all_kept"]);
  EXPECT_EQ(true, json["data_trusted"]);
  const nlohmann::json& first = json["submissions"][0];
  EXPECT_EQ("accepted/x.cc", first["submission"]);
  EXPECT_EQ("AC", first["expected"]);
  EXPECT_EQ("AC", first["got"]);
  EXPECT_EQ("kept", first["promise"]);
  EXPECT_EQ(nlohmann::json::array({"AC"}), first["rules"][0]["permitted"]);
  EXPECT_EQ("secret/t", first["tests"][0]["test"]);
  // A test keeps its own label, ok, while the submission's got says AC for the same outcome. A
  // reader of the JSON has to expect both spellings.
  EXPECT_EQ("ok", first["tests"][0]["verdict"]);
  // A submission that was not run has null here, not the dash that its row of text shows.
  EXPECT_TRUE(json["submissions"][1]["got"].is_null());
  EXPECT_EQ("skipped", json["submissions"][1]["promise"]);
  // A submission a line, as the rows of a tests folder's report.
  EXPECT_NE(std::string::npos, text.find("\n    {\"submission\": \"accepted/x.cc\", \"expected\": "
                                         "\"AC\", \"got\": \"AC\", \"promise\": \"kept\""))
      << text;
}

TEST(PackageOptions, APackageIsJudgedWithoutASolution) {
  ParsedOptions parsed = parseOptions({"--package", "p", "--verbose", "--cpu-limit", "3"});
  ASSERT_EQ("", parsed.error);
  EXPECT_EQ("p", parsed.options.package);
  EXPECT_TRUE(parsed.options.verbose);
  // The Given fields record whether an option was on the command line, apart from its value. No
  // memory option is among these arguments, so memoryGiven stays false.
  EXPECT_TRUE(parsed.options.cpuGiven);
  EXPECT_FALSE(parsed.options.memoryGiven);

  // Options in any order: --package before another takes the folder named
  // on its own.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--package", "--verbose", "p"},
                                             {"--verbose", "--package", "p"},
                                             {"--package", "p", "--verbose"},
                                             {"--package", "--verbose", "--html", "h", "p"}}) {
    // The assignment replaces the whole result, so nothing that an earlier command line set can
    // make a later one pass.
    parsed = parseOptions(arguments);
    EXPECT_EQ("", parsed.error) << ::testing::PrintToString(arguments);
    EXPECT_EQ("p", parsed.options.package) << ::testing::PrintToString(arguments);
    EXPECT_TRUE(parsed.options.verbose) << ::testing::PrintToString(arguments);
  }

  // A folder with no solution is good only when it turns out a package.
  parsed = parseOptions({"--json", "f", "p"});
  // The error is set and the candidate mark as well. A caller has to look at the mark before it
  // gives up on the error, and then ask packageError whether the options suit a package.
  EXPECT_EQ("no '--' before the solution", parsed.error);
  EXPECT_TRUE(parsed.packageCandidate);
  EXPECT_EQ("", packageError(parsed.options));
  // A complete command line with tests, '--' and a solution is not taken for a package.
  EXPECT_FALSE(parseOptions({"t", "--", "s"}).packageCandidate);

  // Wrong are a solution or a second folder beside the package, options that go only with a tests
  // folder, a package named twice or not at all, and --verbose without a package.
  const std::vector<std::vector<std::string>> bad = {
      {"--package", "p", "--", "s"},   {"--package", "p", "t"},
      {"--package", "p", "--files"},   {"--package", "p", "--jobs", "2"},
      {"--package", "--verbose"},      {"--package"},
      {"--package", "p", "--package"}, {"--package", "--", "s"},
      {"--verbose", "t", "--", "s"},   {"--package", "p", "--checker", "c"},
  };
  for (const auto& arguments : bad) {
    EXPECT_NE("", parseOptions(arguments).error) << ::testing::PrintToString(arguments);
  }
}

namespace {

// Builds the verdicts in the order given, with the judge's message left empty. A test that needs a
// message sets it on the element afterwards.
std::vector<TestVerdict> verdictsOf(
    std::initializer_list<std::pair<const char*, const char*>> list) {
  std::vector<TestVerdict> verdicts;
  for (const auto& [test, verdict] : list) verdicts.push_back({test, verdict, ""});
  return verdicts;
}

}  // namespace

// Every test counts: a folder's rule permits some verdicts on every test
// and requires one of some on at least one.
TEST(PackageRules, EachFoldersVerdictsOnEveryTest) {
  // The violation is compared in full here and not as a prefix, so the wording and the order of
  // the listed verdicts are fixed too. In the last row the WA satisfies what rejected/ requires,
  // and the JE breaks the promise all the same.
  const struct {
    const char* folder;
    std::vector<TestVerdict> verdicts;
    const char* violation;  // empty: kept
  } cases[] = {
      {"accepted", verdictsOf({{"sample/1", "AC"}, {"secret/2", "AC"}}), ""},
      {"accepted", verdictsOf({{"sample/1", "AC"}, {"secret/2", "TLE"}}),
       "TLE on secret/2, permitted: AC (the rule of accepted/)"},
      // WA on a small test, running for ever on a large one.
      {"wrong_answer", verdictsOf({{"secret/3", "WA"}, {"secret/100", "TLE"}}),
       "TLE on secret/100, permitted: AC, WA (the rule of wrong_answer/)"},
      {"wrong_answer", verdictsOf({{"secret/3", "AC"}, {"secret/100", "WA"}}), ""},
      {"wrong_answer", verdictsOf({{"secret/3", "AC"}}),
       "no WA on any test, one required (the rule of wrong_answer/)"},
      {"time_limit_exceeded", verdictsOf({{"secret/1", "AC"}, {"secret/2", "TLE"}}), ""},
      {"time_limit_exceeded", verdictsOf({{"secret/1", "WA"}, {"secret/2", "TLE"}}),
       "WA on secret/1, permitted: AC, TLE (the rule of time_limit_exceeded/)"},
      {"run_time_error", verdictsOf({{"secret/1", "RTE"}, {"secret/2", "AC"}}), ""},
      {"run_time_error", verdictsOf({{"secret/1", "RTE"}, {"secret/2", "TLE"}}),
       "TLE on secret/2, permitted: AC, RTE (the rule of run_time_error/)"},
      {"rejected", verdictsOf({{"secret/1", "AC"}, {"secret/2", "WA"}}), ""},
      {"rejected", verdictsOf({{"secret/1", "AC"}}),
       "no WA, TLE, RTE on any test, one required (the rule of rejected/)"},
      {"brute_force", verdictsOf({{"sample/1", "AC"}, {"secret/2", "TLE"}}), ""},
      {"brute_force", verdictsOf({{"sample/1", "WA"}, {"secret/2", "TLE"}}),
       "WA on sample/1, permitted: AC, TLE, RTE (the rule of brute_force/)"},
      // A failed check is no verdict any rule permits.
      {"rejected", verdictsOf({{"secret/1", "JE"}, {"secret/2", "WA"}}),
       "JE on secret/1: a failed check, which no rule permits"},
  };
  for (const auto& c : cases) {
    const std::optional<VerdictRule> rule = folderRule(c.folder);
    // A folder without a rule gives an empty optional, and the next line dereferences it, so the
    // test has to stop here if there is none.
    ASSERT_TRUE(rule) << c.folder;
    const RuleCheck check = checkRules({*rule}, c.verdicts);
    EXPECT_EQ(std::string(c.violation).empty(), check.kept) << c.folder << ": " << check.violation;
    EXPECT_EQ(c.violation, check.violation) << c.folder;
  }
  EXPECT_FALSE(folderRule("partially_accepted"));
  // The promise is shorter than the rule. For time_limit_exceeded it says TLE though the rule also
  // permits AC, and the three verdicts that rejected asks for are put as "not AC".
  EXPECT_EQ("AC", promisedText({*folderRule("accepted")}));
  EXPECT_EQ("TLE", promisedText({*folderRule("time_limit_exceeded")}));
  EXPECT_EQ("not AC", promisedText({*folderRule("rejected")}));
  EXPECT_EQ("TLE/RTE", promisedText({*folderRule("brute_force")}));
}

TEST(PackageRules, GlobsOfSubmissionsAndTests) {
  const struct {
    const char* pattern;
    const char* path;
    bool covers;
  } cases[] = {
      {"accepted", "accepted/x.cc", true},
      {"accepted/*", "accepted/x.cc", true},
      {"accepted/*", "wrong_answer/x.cc", false},
      {"*/x.cc", "accepted/x.cc", true},
      {"*", "accepted/x.cc", true},
      {"accepted/*.py", "accepted/x.cc", false},
      {"accepted/{x,y}.cc", "accepted/y.cc", true},
      {"accepted/{x,y}.cc", "accepted/z.cc", false},
      {"secret", "secret/group/x_1", true},
      {"secret/*-easy", "secret/a-easy/1", true},
      {"secret/*-easy", "secret/a-hard/1", false},
      {"sec", "secret/1", false},
      {"secret/*", "secret/a/b", true},
      {"secret/a*b", "secret/a/b", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.covers, globCovers(c.pattern, c.path)) << c.pattern << " " << c.path;
}

// submissions.yaml's rules beside the folders', and a folder's own changed.
TEST(PackageRules, SubmissionsYamlAddsAndChangesRules) {
  const SubmissionsYaml file = parseSubmissionsYaml(
      "accepted/reference.cc:\n  model_solution: true\n"
      "wrong_answer/wrong.cc:\n  sample:\n    required: [WA]\n  message: Wrong\n"
      "time_limit_exceeded:\n  permitted: [AC, WA, TLE]\n"
      "brute_force/every_subset.cc:\n  sample:\n    permitted: [AC]\n  secret:\n"
      "    required: [TLE]\n");
  ASSERT_EQ("", file.error);
  const std::vector<VerdictRule> wrong = rulesOf("wrong_answer/wrong.cc", "wrong_answer", file);
  // The folder's own rule, the one from the entry itself, which holds the message, and the one for
  // its sample tests. They apply side by side, and all of them have to hold.
  ASSERT_EQ(3u, wrong.size());
  auto judged = [](const std::vector<VerdictRule>& rules, std::vector<TestVerdict> verdicts) {
    return checkRules(rules, verdicts);
  };
  std::vector<TestVerdict> wrongOnSecret = verdictsOf({{"sample/1", "AC"}, {"secret/1", "WA"}});
  // The message is given here so that the rule on it holds. What is left to break is the sample
  // rule, as the WA is on a secret test.
  wrongOnSecret[1].judgeMessage = "Wrong answer";
  EXPECT_EQ(
      "no WA on any test of sample, one required (submissions.yaml, line 4: "
      "wrong_answer/wrong.cc, sample)",
      judged(wrong, wrongOnSecret).violation);
  // Now the WA on the sample satisfies both the folder and the sample rule, and the missing
  // message is the one thing wrong.
  std::vector<TestVerdict> wrongOnSample = verdictsOf({{"sample/1", "WA"}, {"secret/1", "AC"}});
  EXPECT_EQ(
      "the message \"Wrong\" in no judgemessage.txt (submissions.yaml, line 3: "
      "wrong_answer/wrong.cc)",
      judged(wrong, wrongOnSample).violation);
  // "Wrong" is looked for within the message, so the longer "Wrong answer" will do.
  wrongOnSample[0].judgeMessage = "Wrong answer";
  EXPECT_TRUE(judged(wrong, wrongOnSample).kept);
  // The folder's own rule changed: permitted replaced, required kept.
  const std::vector<VerdictRule> slow =
      rulesOf("time_limit_exceeded/x.cc", "time_limit_exceeded", file);
  EXPECT_TRUE(judged(slow, verdictsOf({{"secret/1", "WA"}, {"secret/2", "TLE"}})).kept);
  // WA is permitted by the changed rule, but the TLE that the folder requires is on no test.
  EXPECT_FALSE(judged(slow, verdictsOf({{"secret/1", "WA"}})).kept);
  const std::vector<VerdictRule> brute =
      rulesOf("brute_force/every_subset.cc", "brute_force", file);
  EXPECT_TRUE(judged(brute, verdictsOf({{"sample/1", "AC"}, {"secret/1", "TLE"}})).kept);
  // The folder permits TLE on any test, and the file narrows that to AC on the samples.
  EXPECT_FALSE(judged(brute, verdictsOf({{"sample/1", "TLE"}, {"secret/1", "TLE"}})).kept);
  // RTE would be enough for brute_force, but this entry requires a TLE on the secret tests.
  EXPECT_FALSE(judged(brute, verdictsOf({{"sample/1", "AC"}, {"secret/1", "RTE"}})).kept);

  const struct {
    const char* yaml;
    const char* error;
  } bad[] = {
      {"accepted:\n  permitted: [OK]\n", "line 2: permitted: 'OK' is none of AC, WA, TLE, RTE"},
      {"accepted:\n  required: {AC: 1}\n", "line 2: required: a list of verdicts expected"},
      {"accepted: [AC]\n", "line 1: accepted: a mapping expected"},
      {"accepted:\n  sample:\n    colour: red\n", "line 3: sample: no rule named colour"},
      {"accepted:\n  use_for_time_limit: maybe\n", "line 2: use_for_time_limit"},
      {"a: {}\na: {}\n", "line 2: a is given twice"},
      {"- accepted\n", "line 1: submissions.yaml holds no mapping"},
      {"accepted: {permitted: [AC]\n", "line 2: "},
  };
  for (const auto& c : bad) {
    const std::string error = parseSubmissionsYaml(c.yaml).error;
    EXPECT_EQ(0u, error.find(c.error)) << c.yaml << " gave: " << error;
  }
}

// A name from a package cannot act on a terminal or break the JSON.
TEST(PackageContents, NamesAreShownSafe) {
  // The escape byte and the line end each become '?'. The "[2J" after the escape is plain text
  // without it and stays readable.
  EXPECT_EQ("secret/a?[2J?b", shownName("secret/a\x1b[2J\nb"));
  // The control character takes two bytes in UTF-8 and gives two question marks, one for each
  // byte.
  EXPECT_EQ("x??y", shownName("x\xc2\x9by"));  // a C1 control
  EXPECT_EQ("?", shownName("\xff"));
  // Letters beyond ASCII are kept as long as they are valid UTF-8, so not every byte above 0x7F is
  // replaced.
  EXPECT_EQ("colour é", shownName("colour é"));
}

// The default validation reads both files as streams: a token longer
// than it reads whole is compared byte by byte.
TEST(DefaultValidation, ComparesTokensOfAnyLength) {
  // More than three times what is read whole, with 5 bytes over, so the token does not end where a
  // piece of that length would.
  const std::string longToken(3 * LONGEST_TOKEN + 5, 'a');
  std::string other = longToken;
  // The tokens differ in their very last byte alone, far behind the part that is read whole.
  // Comparing just that part would accept them.
  other.back() = 'b';
  const DefaultValidationFlags plain;
  // The 1 after the long token shows that reading goes on at the right place behind it, with a
  // line end on one side and a space on the other.
  EXPECT_TRUE(validateByTokens(longToken + "\n1\n", longToken + " 1", plain).accepted);
  EXPECT_FALSE(validateByTokens(longToken + "\n", other + "\n", plain).accepted);
  // One token is the beginning of the other, first with the output longer and then with the answer
  // longer. Stopping at the end of the shorter one would accept both.
  EXPECT_FALSE(validateByTokens(longToken + "\n", longToken + "a\n", plain).accepted);
  EXPECT_FALSE(validateByTokens(longToken + "a\n", longToken + "\n", plain).accepted);
  const DefaultVerdict cut = validateByTokens(longToken + "\n", "a\n", plain);
  EXPECT_FALSE(cut.accepted);
  // Only the start of the expected token is asked for, so the message is free to cut a token of
  // this length.
  EXPECT_NE(std::string::npos, cut.message.find("expected \"aaaa")) << cut.message;
}
