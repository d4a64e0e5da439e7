// The command lines of the kit's programs, run as a user runs them: every
// program but the checkers answers --help and --version on standard output,
// refuses what it does not know before doing any work, and names itself as
// it was called; NO_COLOR takes the colours out of what a terminal gets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>

#include "tests/support/process.h"

using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

const std::string TESTGEN = TESTGEN_PATH;
const std::string CHECKER = CHECKER_PATH;
const std::string VALIDATE = VALIDATE_PATH;
const std::string VISUALISE = VISUALISE_PATH;
const std::string JUDGE = JUDGE_PATH;
const std::string SOLUTION = SOLUTION_PATH;

struct Program {
  std::string path;
  std::string name;  // the build tree's
};

const Program PROGRAMS[] = {
    {TESTGEN, "testgen"},
    {VALIDATE, "validate"},
    {VISUALISE, "visualise"},
    {JUDGE, "judge"},
};

// Every file a folder holds, by name, in order.
std::vector<std::string> listing(const TempDir& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(), error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// --help and --version answer on standard output with exit 0; an unknown
// option is a wrong call, exit 2, said on standard error, and nothing is
// written, not even by testgen into the folder it runs in.
TEST(CommandLineTest, EveryProgramAnswersHelpAndVersionAndRefusesTheUnknown) {
  for (const Program& program : PROGRAMS) {
    for (const std::string argument : {"--help", "-h", "--version", "--bogus", "-x"}) {
      TempDir dir;
      RunOptions options;
      options.workingDirectory = dir.path();
      options.standardInput = "3\n3\n3\n";
      const RunResult result = run(program.path, {argument}, options);
      const std::string call = program.name + " " + argument;
      if (argument == "--version") {
        EXPECT_EQ(0, result.exitStatus) << call;
        EXPECT_TRUE(std::regex_match(
            result.out,
            std::regex(program.name + R"( \(coloured-graph judging kit\) \d+\.\d+\.\d+\n)")))
            << call << ": " << result.out;
        EXPECT_EQ("", result.err) << call;
      } else if (argument == "--help" || argument == "-h") {
        EXPECT_EQ(0, result.exitStatus) << call;
        EXPECT_TRUE(result.out.starts_with("usage: " + program.name + " ")) << call << result.out;
        EXPECT_NE(std::string::npos, result.out.find("exit status")) << call << result.out;
        EXPECT_EQ("", result.err) << call;
      } else {
        EXPECT_EQ(2, result.exitStatus) << call;
        EXPECT_EQ("", result.out) << call;
        EXPECT_TRUE(result.err.starts_with(program.name + ": unknown option '" + argument + "'\n" +
                                           "usage: " + program.name + " "))
            << call << ": " << result.err;
        EXPECT_TRUE(result.err.ends_with("(" + program.name + " --help tells how to call it)\n"))
            << call << ": " << result.err;
      }
      EXPECT_EQ(std::vector<std::string>{}, listing(dir)) << call << " wrote a file";
    }
  }
}

// testgen takes no argument at all: whatever is given, the tests already in
// the folder stay as they were and no other file appears.
TEST(CommandLineTest, TestgenWithAnyArgumentWritesNoFile) {
  const std::vector<std::string> calls[] = {
      {"sizes.txt"}, {"--"}, {"-"}, {"--help", "more"}, {"--version", "--version"}, {""}};
  for (const std::vector<std::string>& arguments : calls) {
    TempDir dir;
    dir.write("x_1.tst", "old test");
    dir.write("x_1.ans", "old answer");
    RunOptions options;
    options.workingDirectory = dir.path();
    options.standardInput = "5\n5\n5\n5\n5\n5\n5\n5\n5\n";
    const RunResult result = run(TESTGEN, arguments, options);
    const std::string call = "testgen " + arguments[0];
    EXPECT_EQ(2, result.exitStatus) << call;
    EXPECT_EQ("", result.out) << call;
    EXPECT_TRUE(result.err.starts_with("testgen: ")) << call << ": " << result.err;
    EXPECT_EQ((std::vector<std::string>{"x_1.ans", "x_1.tst"}), listing(dir)) << call;
    EXPECT_EQ("old test", dir.read("x_1.tst")) << call;
    EXPECT_EQ("old answer", dir.read("x_1.ans")) << call;
  }
}

// Installed, the programs are cgkit-judge and the like; a link of any name
// is called by that name. Each speaks of itself so, the checkers' usage
// failure included.
TEST(CommandLineTest, AProgramNamesItselfAsItWasCalled) {
  TempDir dir;
  for (const Program& program : PROGRAMS) {
    const std::string link = dir.file("cgkit-" + program.name);
    ASSERT_EQ(0, ::symlink(program.path.c_str(), link.c_str()));
    const std::string name = "cgkit-" + program.name;
    // Every line of the synopsis, up to the first empty line, calls it so.
    const RunResult help = run(link, {"--help"});
    std::istringstream synopsis(help.out.substr(0, help.out.find("\n\n")));
    for (std::string line; std::getline(synopsis, line);) {
      EXPECT_TRUE(line.starts_with("usage: " + name + " ") ||
                  line.starts_with(std::string(7, ' ') + name + " "))
          << line;
    }
    EXPECT_TRUE(run(link, {"--version"}).out.starts_with(name + " (coloured-graph judging kit) "));
    const RunResult wrong = run(link, {"--bogus"});
    EXPECT_TRUE(wrong.err.starts_with(name + ": unknown option '--bogus'\nusage: " + name + " "))
        << wrong.err;
    EXPECT_TRUE(wrong.err.ends_with("(" + name + " --help tells how to call it)\n")) << wrong.err;
  }
  // The judge's own errors, after its command line is read, too.
  const RunResult judged = run(dir.file("cgkit-judge"), {dir.file("no-tests"), "--", SOLUTION});
  EXPECT_EQ(2, judged.exitStatus);
  EXPECT_TRUE(judged.err.starts_with("cgkit-judge: no tests folder")) << judged.err;
  const RunResult validated = run(dir.file("cgkit-validate"), {dir.file("absent.tst")});
  EXPECT_EQ("cgkit-validate: cannot read " + dir.file("absent.tst") + ": no such file\n",
            validated.err);

  const std::string checker = dir.file("cgkit-checker");
  ASSERT_EQ(0, ::symlink(CHECKER.c_str(), checker.c_str()));
  const RunResult usage = run(checker, {"--help"});
  EXPECT_EQ(5, usage.exitStatus);
  EXPECT_NE(std::string::npos,
            usage.err.find("\ncgkit-checker <input file> <output file> <answer file>"))
      << usage.err;
}

// An answer that cannot be written is a failure, said on standard error.
TEST(CommandLineTest, AHelpThatCannotBeWrittenFails) {
  for (const Program& program : PROGRAMS) {
    RunOptions options;
    options.standardOutputClosedPipe = true;
    const RunResult result = run(program.path, {"--help"}, options);
    EXPECT_EQ(2, result.exitStatus) << program.name;
    EXPECT_EQ(program.name + ": cannot write standard output\n", result.err) << program.name;
  }
}

// validate and visualise by hand: a file they cannot read is named with the
// reason; a standard stream closed when they started is a failure (exit 2),
// never a silence or an empty test; a name is echoed made harmless.
struct ReadingCase {
  std::string what;
  std::string file;  // under the test's folder; "/dev/stdin" as it stands
  std::vector<int> closed;
  std::string reason;  // after "NAME: ", the test's folder as "{dir}"; empty: none at all
};

// The case by its name in a test's name, not as the bytes of its object,
// which CTest would show in every line of its listing.
void PrintTo(const ReadingCase& c, std::ostream* out) {
  *out << c.what;
}

class ValidateAndVisualise : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ValidateAndVisualise, FailWithTheReasonOnWhatTheyCannotReadOrWrite) {
  const ReadingCase& c = GetParam();
  for (const Program& program : {PROGRAMS[1], PROGRAMS[2]}) {
    SCOPED_TRACE(program.name);
    TempDir dir;
    dir.write("ok.tst", "1\r\n0 \r\n\r\n1 \r\n");
    ASSERT_EQ(0, ::mkdir(dir.file("folder").c_str(), 0755));
    dir.write("bad\x1b]0;owned\x07\x1b[2J.tst", "2\r\n");
    RunOptions options;
    options.closedDescriptors = c.closed;
    const std::string file = c.file.starts_with("/") ? c.file : dir.file(c.file);
    const RunResult result = run(program.path, {file}, options);
    EXPECT_EQ(c.what == "an unsafe name" ? 1 : 2, result.exitStatus) << c.what;
    EXPECT_EQ("", result.out) << c.what;
    std::string reason = c.reason;
    if (const std::size_t at = reason.find("{dir}"); at != std::string::npos)
      reason.replace(at, 5, dir.path());
    if (c.what == "an unsafe name") {
      EXPECT_TRUE(
          result.err.starts_with((program.name == "visualise" ? "visualise: " : "") + reason))
          << result.err;
      EXPECT_EQ(std::string::npos, result.err.find('\x1b')) << result.err;
      EXPECT_EQ(std::string::npos, result.err.find('\x07')) << result.err;
    } else {
      if (reason.empty()) {
        EXPECT_EQ("", result.err) << c.what;
      } else {
        EXPECT_TRUE(result.err.starts_with(program.name + ": " + reason)) << result.err;
        EXPECT_EQ(1, std::count(result.err.begin(), result.err.end(), '\n')) << result.err;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateAndVisualise,
    ::testing::ValuesIn(std::vector<ReadingCase>{
        {"a missing file", "absent.tst", {}, "cannot read {dir}/absent.tst: no such file"},
        {"a folder",
         "folder",
         {},
         "cannot read {dir}/folder: permission denied, or not a file (a folder)"},
        {"a closed standard input",
         "/dev/stdin",
         {0},
         "cannot read /dev/stdin: a standard stream that was closed when the program started"},
        {"a closed standard output", "ok.tst", {1}, "standard output is closed"},
        {"a closed standard error", "ok.tst", {2}, ""},
        {"an unsafe name", "bad\x1b]0;owned\x07\x1b[2J.tst", {}, "{dir}/bad?]0;owned??[2J.tst"},
    }),
    [](const ::testing::TestParamInfo<ReadingCase>& param) {
      std::string name;
      for (char c : param.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// At a terminal the judge colours its verdicts; with NO_COLOR set and not
// empty, the same screen comes without a colour sequence.
TEST(CommandLineTest, NoColourTakesTheJudgesColoursOut) {
  TempDir dir;
  RunOptions generate;
  ASSERT_EQ(0, ::mkdir(dir.file("tests").c_str(), 0777));
  generate.workingDirectory = dir.file("tests");
  generate.standardInput = "4\n5\n";
  ASSERT_EQ(0, run(TESTGEN, {}, generate).exitStatus);
  const std::regex colour("\x1b\\[[0-9;]*m");
  for (const std::string noColour : {"", "NO_COLOR=", "NO_COLOR=1"}) {
    std::vector<std::string> environment;
    if (!noColour.empty()) environment.push_back(noColour);
    const auto result = testing_support::runOnTerminal(
        JUDGE, {"--no-box", "--checker", CHECKER, dir.file("tests"), "--", SOLUTION}, dir.path(),
        "", environment);
    EXPECT_EQ(0, result.exitStatus) << noColour << result.screen;
    EXPECT_NE(std::string::npos, result.screen.find("ok")) << noColour << result.screen;
    const bool coloured = std::regex_search(result.screen, colour);
    EXPECT_EQ(noColour != "NO_COLOR=1", coloured) << noColour << ": " << result.screen;
  }
}

}  // namespace
