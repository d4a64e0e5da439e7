// The programs started the way a careless script or a contest system in a bad
// mood starts them: standard descriptors closed, standard error a pipe nobody
// reads, a file-size limit, too few file descriptors. The verdict, the tests
// and the result file must come out right or the failure must say so; never
// a death by signal, a silent corruption, or a partial file that reads as a
// verdict.
#include <gtest/gtest.h>

#include "pcscreen/cp866.h"
#include "tests/support/process.h"
#include "tests/support/transcript.h"

using pcscreen::literals::operator""_cp866;
using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::unwrapped;

namespace {

const std::string CHECKER = CHECKER_PATH;
const std::string TESTGEN = TESTGEN_PATH;
const std::string DEFAULT_SIZES_FILE = DEFAULT_SIZES;

class HostileEnvironmentTest : public ::testing::Test {
 protected:
  // The checker on answer 42 and the given output, in dir.
  RunResult check(const std::string& output, const RunOptions& options,
                  bool withResultFile = false) {
    std::vector<std::string> files = {dir.write("in.txt", "3\r\n"), dir.write("out.txt", output),
                                      dir.write("ans.txt", "42\r\n")};
    if (withResultFile) files.push_back(dir.file("result.txt"));
    return run(CHECKER, files, options);
  }
  static std::string defaultSizes() { return testing_support::readFile(DEFAULT_SIZES_FILE); }
  // testgen in a folder of its own, on the default sizes unless told.
  RunResult generate(const TempDir& folder, RunOptions options,
                     const std::string& sizes = defaultSizes()) {
    options.workingDirectory = folder.path();
    options.standardInput = sizes;
    return run(TESTGEN, {}, options);
  }
  TempDir dir;
};

TEST_F(HostileEnvironmentTest, ClosedStandardDescriptorsNeverReceiveTheTests) {
  TempDir reference;
  ASSERT_EQ(0, generate(reference, {}).exitStatus);
  for (const std::vector<int>& closed : {std::vector<int>{1}, {1, 2}, {0, 1, 2}}) {
    SCOPED_TRACE(closed.size());
    TempDir folder;
    RunOptions options;
    options.closedDescriptors = closed;
    // With standard input closed too, every size reads as 0.
    const bool noInput = closed.front() == 0;
    RunResult result = generate(folder, options, noInput ? "" : defaultSizes());
    EXPECT_EQ(0, result.exitStatus);
    for (int n = 1; n <= 9; ++n) {
      const std::string test = "x_" + std::to_string(n) + ".tst";
      EXPECT_EQ(noInput ? "0\r\n\r\n\r\n" : reference.read(test), folder.read(test)) << test;
    }
  }
}

TEST_F(HostileEnvironmentTest, ClosedStandardDescriptorsNeverReceiveTheResult) {
  RunOptions options;
  options.closedDescriptors = {0, 1, 2};
  RunResult result = check("41", options, true);
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(".Result Number = 1\r\n.Result Description = " +
                std::string("WA Неверный ответ"_cp866) + "\r\n.Check Comments = \r\n",
            dir.read("result.txt"));
  EXPECT_EQ("41", dir.read("out.txt"));
  EXPECT_EQ("42\r\n", dir.read("ans.txt"));
}

TEST_F(HostileEnvironmentTest, AnUnreadStandardErrorKeepsEveryVerdict) {
  const struct {
    std::string output;
    int status;
  } cases[] = {{"42", 0}, {"41", 1}, {"x", 2}, {"42 43", 2}};
  RunOptions options;
  options.standardErrorClosedPipe = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(c.status, check(c.output, options).exitStatus);
  }
  EXPECT_EQ(5, run(CHECKER, {"too", "few"}, options).exitStatus);
}

TEST_F(HostileEnvironmentTest, AFileSizeLimitIsAFailureAndLeavesNoPartialResult) {
  RunOptions options;
  options.fileSizeLimit = 20;  // within the first line of the result file
  RunResult result = check("42", options, true);
  EXPECT_EQ(5, result.exitStatus);
  EXPECT_EQ("ОШИБКА Невозможно создать файл с результатом проверки " + dir.file("result.txt") + " ",
            unwrapped(result.err));
  EXPECT_EQ("", dir.read("result.txt"));
}

TEST_F(HostileEnvironmentTest, AFileSizeLimitStopsTestgenWithItsDiskError) {
  TempDir folder;
  RunOptions options;
  options.fileSizeLimit = 100;  // x_4, of 10 vertices, is the first test larger
  RunResult result = generate(folder, options);
  EXPECT_EQ(101, result.exitStatus);
  EXPECT_EQ("test #1: test #2: test #3: test #4: Runtime error 101 at 0001:0080.\r\n", result.out);
}

TEST_F(HostileEnvironmentTest, AnOutputTheCheckerHasNoDescriptorForFailsTheCheck) {
#ifdef KIT_SANITIZED
  // UndefinedBehaviorSanitizer opens a pipe of its own for each new type it
  // checks; the unsanitized build runs this test.
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  RunOptions options;
  options.openFileLimit = 4;  // 0, 1, 2 and the input file
  RunResult result = check("42", options, true);
  EXPECT_EQ(5, result.exitStatus);
  EXPECT_EQ("ОШИБКА Ошибка открытия файла (" + dir.file("out.txt") + ") ", unwrapped(result.err));
  EXPECT_FALSE(dir.exists("result.txt"));
}

}  // namespace
