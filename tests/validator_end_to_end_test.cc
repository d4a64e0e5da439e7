// The validator as a program, both faces: by hand on a test and its answer,
// and as an ICPC input validator on standard input. It must accept every test
// testgen writes for sizes 0 to 100, with the answer testgen wrote.
#include <gtest/gtest.h>

#include "tests/support/process.h"

using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

const std::string VALIDATE = VALIDATE_PATH;
const std::string TESTGEN = TESTGEN_PATH;

std::string withLf(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(ValidatorTest, AcceptsEveryTestTestgenWritesWithItsAnswer) {
  // Twelve runs of nine tests cover every size from 0 to 100.
  for (int first = 0; first <= 100; first += 9) {
    TempDir dir;
    RunOptions options;
    options.workingDirectory = dir.path();
    for (int size = first; size < first + 9; ++size)
      options.standardInput += std::to_string(std::min(size, 100)) + "\n";
    ASSERT_EQ(0, run(TESTGEN, {}, options).exitStatus);
    for (int n = 1; n <= 9; ++n) {
      const std::string test = dir.file("x_" + std::to_string(n) + ".tst");
      const std::string answer = dir.file("x_" + std::to_string(n) + ".ans");
      RunResult byHand = run(VALIDATE, {test, answer});
      EXPECT_EQ(0, byHand.exitStatus) << byHand.err;
      EXPECT_NE(std::string::npos, byHand.out.find(answer + ": the right answer\n"));
      RunOptions icpc;
      icpc.standardInput = withLf(dir.read("x_" + std::to_string(n) + ".tst"));
      RunResult asValidator = run(VALIDATE, {"--icpc", "some_flag"}, icpc);
      EXPECT_EQ(42, asValidator.exitStatus) << asValidator.err;
      EXPECT_EQ("", asValidator.err);
      // testgen's own CR LF is right by hand, but not in a package.
      icpc.standardInput = dir.read("x_" + std::to_string(n) + ".tst");
      asValidator = run(VALIDATE, {"--icpc"}, icpc);
      EXPECT_EQ(43, asValidator.exitStatus);
      EXPECT_EQ("line 1, column " + std::to_string(icpc.standardInput.find('\r') + 1) +
                    ": expected LF alone (a package's tests have no CR), found CR\n",
                asValidator.err);
    }
  }
}

TEST(ValidatorTest, ByHandItSaysWhatTheTestHoldsOrWhereItIsWrong) {
  TempDir dir;
  const std::string test = dir.write("t.tst", "3\r\n0 1 0 \r\n1 0 1 \r\n0 1 0 \r\n\r\n1 1 2 \r\n");
  RunResult ok = run(VALIDATE, {test, dir.write("right.ans", "1\r\n")});
  EXPECT_EQ(0, ok.exitStatus);
  EXPECT_EQ(test + ": a test of 3 vertices, 2 edges, 1 with ends of different colours\n" +
                dir.file("right.ans") + ": the right answer\n",
            ok.out);
  EXPECT_EQ("", ok.err);

  RunResult wrong = run(VALIDATE, {test, dir.write("wrong.ans", "2\r\n")});
  EXPECT_EQ(1, wrong.exitStatus);
  EXPECT_EQ(dir.file("wrong.ans") + ": the answer is 2, but the test has 1\n", wrong.err);

  RunResult bad = run(VALIDATE, {dir.write("bad.tst", "3\r\n0 1 0 \r\n0 0 1 \r\n")});
  EXPECT_EQ(1, bad.exitStatus);
  EXPECT_EQ("", bad.out);
  EXPECT_EQ(dir.file("bad.tst") +
                ": line 3, column 1: the matrix is not symmetric: row 2, column 1 is 0 but row 1, "
                "column 2 is 1\n",
            bad.err);

  EXPECT_EQ(2, run(VALIDATE, {dir.file("absent.tst")}).exitStatus);
  EXPECT_EQ(2, run(VALIDATE, {}).exitStatus);
}

TEST(ValidatorTest, AsAnIcpcValidatorItRejectsWithTheReason) {
  RunOptions options;
  options.standardInput = "3\n0 1 0 \n1 0 1 \n0 1 0 \n\n1 1 2 \n\n";
  RunResult r = run(VALIDATE, {"--icpc"}, options);
  EXPECT_EQ(43, r.exitStatus);
  EXPECT_EQ("line 7, column 1: expected the end of the file after the colour line, found LF\n",
            r.err);
  // Far more than any test: still a quick rejection.
  options.standardInput = std::string(1 << 20, '1');
  EXPECT_EQ(43, run(VALIDATE, {"--icpc"}, options).exitStatus);
}

}  // namespace
