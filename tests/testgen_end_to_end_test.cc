// The generator as an operator or a script runs it: a real process in a
// fresh folder, its standard input fed or typed, its files read back byte
// for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "tests/support/process.h"

using testing_support::InteractiveProcess;
using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

// Runs the generator program in a temporary folder and checks what it leaves behind: prompts, exit
// status and the files x_1 to x_9. Most tests go through generate(), which feeds the whole input
// at once and returns when the process has ended; file() then reads the results. Tests about
// timing, signals or a terminal start the process another way, because they must act while it
// runs. Runs within one test share a folder, so a later run meets the files of an earlier one.
const std::string TESTGEN = TESTGEN_PATH;
const std::string CHECKER = CHECKER_PATH;

// The prompts stand on one line because the generator ends none of them with a line end and piped
// input is not echoed.
const std::string PROMPTS =
    "test #1: test #2: test #3: test #4: test #5: test #6: test #7: test #8: test #9: ";

class TestgenTest : public ::testing::Test {
 protected:
  // Takes the options by value and overwrites the folder and the input, so whatever a caller sets
  // there is lost. Other settings, such as a closed pipe or the unprivileged user, pass through to
  // run().
  RunResult generate(const std::string& input, RunOptions options = {}) {
    options.workingDirectory = dir.path();
    options.standardInput = input;
    return run(TESTGEN, {}, options);
  }
  // A missing file fails the test inside read(), so an expected "" means that the file exists and
  // is empty.
  std::string file(const std::string& name) { return dir.read(name); }
  TempDir dir;
};

// In a test file each cell and each colour is followed by a space. The layout is the size, the
// matrix rows, an empty line and the colours.
TEST_F(TestgenTest, WritesTheTestsAndAnswersByteForByte) {
  RunResult result = generate("3\n");
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(PROMPTS, result.out);
  EXPECT_EQ("", result.err);
  EXPECT_EQ("3\r\n0 0 0 \r\n0 0 0 \r\n0 0 0 \r\n\r\n1 3 3 \r\n", file("x_1.tst"));
  EXPECT_EQ("0\r\n", file("x_1.ans"));
  for (int n = 2; n <= 9; ++n) {
    const std::string name = "x_" + std::to_string(n);
    EXPECT_EQ("0\r\n\r\n\r\n", file(name + ".tst"));  // input ended: size 0
    EXPECT_EQ("0\r\n", file(name + ".ans"));
  }

  generate("5\n");
  EXPECT_EQ(
      "5\r\n0 0 0 0 0 \r\n0 0 0 0 0 \r\n0 0 0 0 0 \r\n0 0 0 0 1 \r\n0 0 0 1 0 \r\n\r\n"
      "1 3 3 2 1 \r\n",
      file("x_1.tst"));
  // The one edge joins vertices 4 and 5, coloured 2 and 1, so it counts and the answer is 1.
  EXPECT_EQ("1\r\n", file("x_1.ans"));

  // x_3 differs from the x_1 of size 3 above because the random sequence runs on from test to test
  // within a process. Its edges are 1-2 and 2-3 and its colours 1 1 2, so just the second edge
  // counts.
  generate("3\n3\n3\n");
  EXPECT_EQ("3\r\n0 1 0 \r\n1 0 1 \r\n0 1 0 \r\n\r\n1 1 2 \r\n", file("x_3.tst"));
  EXPECT_EQ("1\r\n", file("x_3.ans"));

  generate("1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  const char* answers[] = {"0", "0", "0", "0", "1", "7", "5", "7", "13"};
  for (int n = 1; n <= 9; ++n) {
    EXPECT_EQ(std::string(answers[n - 1]) + "\r\n", file("x_" + std::to_string(n) + ".ans"));
  }
}

TEST_F(TestgenTest, WritesTestsWithoutVerticesAndTheLargest) {
  // A negative size is written as given but gets no rows and no colours, like size 0.
  generate("0\n-5\n1\n100\n");
  EXPECT_EQ("0\r\n\r\n\r\n", file("x_1.tst"));
  EXPECT_EQ("-5\r\n\r\n\r\n", file("x_2.tst"));
  EXPECT_EQ("0\r\n", file("x_2.ans"));
  const std::string one = file("x_3.tst");
  // The size line, the one-cell row and the empty line take 3 + 4 + 2 = 9 characters, so the
  // colour starts at offset 9.
  EXPECT_EQ("1\r\n0 \r\n\r\n", one.substr(0, 9));
  EXPECT_TRUE(one.substr(9) == "1 \r\n" || one.substr(9) == "2 \r\n" || one.substr(9) == "3 \r\n");
  EXPECT_EQ("0\r\n", file("x_3.ans"));

  // 100 vertices: a symmetric matrix with an empty diagonal, and an answer
  // that counts the edges between different colours.
  const std::string big = file("x_4.tst");
  ASSERT_EQ(0u, big.find("100\r\n"));
  std::vector<std::string> rows;
  // Skips "100" and its CR LF, five characters.
  std::size_t at = 5;
  for (int i = 0; i < 100; ++i) {
    const std::size_t end = big.find("\r\n", at);
    rows.push_back(big.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ("\r\n", big.substr(at, 2));
  const std::string colours = big.substr(at + 2);
  // 100 colours of two characters each, plus CR LF. The assertion also keeps the indexing below
  // within the string.
  ASSERT_EQ(202u, colours.size());
  int edges = 0;
  for (int i = 0; i < 100; ++i) {
    // Cell j stands at offset 2 * j, after j pairs of a digit and a space.
    ASSERT_EQ(200u, rows[i].size());
    EXPECT_EQ('0', rows[i][2 * i]);
    for (int j = 0; j < 100; ++j) {
      EXPECT_EQ(rows[i][2 * j], rows[j][2 * i]);
      // Looking below the diagonal alone counts each edge once, though the symmetric matrix holds
      // it twice.
      if (j < i && rows[i][2 * j] == '1' && colours[2 * i] != colours[2 * j]) ++edges;
    }
  }
  EXPECT_EQ(std::to_string(edges) + "\r\n", file("x_4.ans"));
}

TEST_F(TestgenTest, ReadsOneNumberPerLine) {
  const struct {
    const char* what;
    std::string input;
    // Sizes left unread when the input ends are 0. In the long token the first 32 characters are
    // all zeros, so the size is 0 and the 7 goes with the rest of the line.
    std::string firstThree;  // the size lines of x_1 to x_3
  } cases[] = {
      {"the rest of the line is dropped", "3 5\n1\n", "3 1 0"},
      {"empty lines are skipped", "\n\n2\n\n\n1\n", "2 1 0"},
      {"CR LF, LF and lone CR", "2\r\n1\n2\r", "2 1 2"},
      {"a token of more than 32 characters", std::string(32, '0') + "7\n1\n", "0 1 0"},
      {"Ctrl-Z",
       "2\n\x1a"
       "3\n",
       "2 0 0"},
  };
  for (const auto& c : cases) {
    RunResult result = generate(c.input);
    EXPECT_EQ(0, result.exitStatus) << c.what;
    std::string sizes;
    for (int n = 1; n <= 3; ++n) {
      const std::string test = file("x_" + std::to_string(n) + ".tst");
      if (n > 1) sizes += ' ';
      sizes += test.substr(0, test.find("\r\n"));
    }
    EXPECT_EQ(c.firstThree, sizes) << c.what;
  }
}

// Input for four tests still yields nine prompts and nine pairs of files; the last five tests have
// size 0.
TEST_F(TestgenTest, InputEndingEarlyGivesEmptyTestsWithoutWaiting) {
  RunResult result = generate("1\n2\n3\n4\n");
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(PROMPTS, result.out);
  for (int n = 1; n <= 9; ++n) {
    EXPECT_TRUE(dir.exists("x_" + std::to_string(n) + ".tst"));
    EXPECT_TRUE(dir.exists("x_" + std::to_string(n) + ".ans"));
  }
  EXPECT_EQ("0\r\n\r\n\r\n", file("x_5.tst"));
}

TEST_F(TestgenTest, ANonIntegerSizeIsRuntimeError106) {
  RunResult result = generate("3\n5x\n4\n");
  EXPECT_EQ(106, result.exitStatus);
  EXPECT_EQ("test #1: test #2: Runtime error 106 at 0001:0030.\r\n", result.out);
  EXPECT_EQ("", result.err);
  EXPECT_EQ("3\r\n0 0 0 \r\n0 0 0 \r\n0 0 0 \r\n\r\n1 3 3 \r\n", file("x_1.tst"));
  // The test file is created before its size is read, so the failed read leaves it empty. The
  // answer file is opened later and does not exist yet.
  EXPECT_EQ("", file("x_2.tst"));
  EXPECT_FALSE(dir.exists("x_2.ans"));
  EXPECT_FALSE(dir.exists("x_3.tst"));
}

// Without a terminal there is nobody to ask again, so the run stops with the error number as its
// exit status. The finished x_1 files stay.
TEST_F(TestgenTest, ASizeAbove100StopsAScriptWithARangeCheckError) {
  RunResult result = generate("3\n101\n4\n");
  EXPECT_EQ(201, result.exitStatus);
  EXPECT_EQ(
      "test #1: test #2: A test holds at most 100 vertices.\r\n"
      "Runtime error 201 at 0001:0038.\r\n",
      result.out);
  EXPECT_EQ("0\r\n", file("x_1.ans"));
  EXPECT_EQ("", file("x_2.tst"));
  EXPECT_FALSE(dir.exists("x_2.ans"));
}

TEST_F(TestgenTest, ASizeAbove100AtATerminalIsAskedAgain) {
  // Ctrl-D on an empty line ends a terminal's input.
  auto result = testing_support::runOnTerminal(TESTGEN, {}, dir.path(), "200\n3\n\x04");
  EXPECT_EQ(0, result.exitStatus);
  // The terminal echoes the typed lines wherever they fall among the
  // program's output; the notice comes between two prompts for test 1.
  const std::size_t notice = result.screen.find("A test holds at most 100 vertices.\r\n");
  ASSERT_NE(std::string::npos, notice) << result.screen;
  EXPECT_LT(result.screen.find("test #1: "), notice) << result.screen;
  // Searching from the notice onwards finds the second prompt for test 1, not the first.
  EXPECT_NE(std::string::npos, result.screen.find("test #1: ", notice)) << result.screen;
  EXPECT_GT(result.screen.find("test #2: "), notice) << result.screen;
  // These are the bytes a plain "3" gives, so the refused 200 took nothing from the random
  // sequence.
  EXPECT_EQ("3\r\n0 0 0 \r\n0 0 0 \r\n0 0 0 \r\n\r\n1 3 3 \r\n", file("x_1.tst"));
}

// Each size is sent after its prompt has arrived. A generator that held prompts back on a pipe
// would leave both sides waiting until readUntil() times out.
TEST_F(TestgenTest, ShowsEachPromptBeforeWaitingOnAPipe) {
  RunOptions options;
  options.workingDirectory = dir.path();
  InteractiveProcess operatorAtWork(TESTGEN, {}, options);
  std::string expected;
  for (char label = '1'; label <= '9'; ++label) {
    expected += std::string("test #") + label + ": ";
    ASSERT_TRUE(operatorAtWork.readUntil(expected)) << operatorAtWork.output();
    operatorAtWork.write("2\n");
  }
  RunResult result = operatorAtWork.wait();
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(PROMPTS, result.out);
}

TEST_F(TestgenTest, BuffersThePromptsIntoAFile) {
  RunOptions options;
  options.workingDirectory = dir.path();
  options.standardOutputFile = dir.file("prompts.txt");
  InteractiveProcess script(TESTGEN, {}, options);
  // x_1.tst exists before the first prompt, so the generator is waiting for
  // input by then; the prompt must still be in its buffer.
  for (int i = 0; i < 500 && !dir.exists("x_1.tst"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ("", dir.read("prompts.txt"));
  script.write("1\n");
  RunResult result = script.wait();
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(PROMPTS, dir.read("prompts.txt"));
}

// The first run creates all nine pairs. They are then opened to everyone, so that x_2.tst is the
// one file user nobody cannot write. Root would pass over the 0444 mode, hence the unprivileged
// run.
TEST_F(TestgenTest, FileFailuresAreRuntimeErrors) {
  // An existing read-only x_2.tst: access denied.
  generate("1\n");
  for (int n = 1; n <= 9; ++n) {
    for (const char* kind : {".tst", ".ans"}) {
      ::chmod(dir.file("x_" + std::to_string(n) + kind).c_str(), 0666);
    }
  }
  ::chmod(dir.file("x_2.tst").c_str(), 0444);
  ::chmod(dir.path().c_str(), 0777);
  RunOptions unprivileged;
  unprivileged.unprivileged = true;
  RunResult readOnly = generate("3\n4\n", unprivileged);
  EXPECT_EQ(5, readOnly.exitStatus);
  // No prompt for test 2 appears, because its file is opened before the prompt is shown.
  EXPECT_EQ("test #1: Runtime error 005 at 0001:0010.\r\n", readOnly.out);  // x_2.tst
  EXPECT_EQ("3\r\n", file("x_1.tst").substr(0, 3));
  EXPECT_EQ("0\r\n", file("x_1.ans"));
  ::chmod(dir.file("x_2.tst").c_str(), 0644);

  // A folder in the way of x_1.ans.
  ::mkdir(dir.file("in-the-way").c_str(), 0755);
  ::unlink(dir.file("x_1.ans").c_str());
  ::mkdir(dir.file("x_1.ans").c_str(), 0755);
  RunResult folder = generate("3\n");
  EXPECT_EQ(5, folder.exitStatus);
  // The number is the same as for the read-only file; the location tells the two apart.
  EXPECT_EQ("test #1: Runtime error 005 at 0001:0090.\r\n", folder.out);
  EXPECT_EQ("3\r\n0 0 0 \r\n0 0 0 \r\n0 0 0 \r\n\r\n1 3 3 \r\n", file("x_1.tst"));
  ::rmdir(dir.file("x_1.ans").c_str());

  // A full disk: the test file is a link to /dev/full.
  ::unlink(dir.file("x_1.tst").c_str());
  // /dev/full can be opened but refuses every write with "no space left", so the error comes from
  // writing, not opening.
  ASSERT_EQ(0, ::symlink("/dev/full", dir.file("x_1.tst").c_str()));
  RunResult full = generate("3\n");
  EXPECT_EQ(101, full.exitStatus);
  EXPECT_EQ("test #1: Runtime error 101 at 0001:0080.\r\n", full.out);
  ::unlink(dir.file("x_1.tst").c_str());
}

TEST_F(TestgenTest, AClosedStandardOutputIsAFailureNotASilentDeath) {
  RunOptions options;
  options.standardOutputClosedPipe = true;
  RunResult result = generate("3\n", options);
  // A process killed by SIGPIPE would show that signal here and an exit status of -1.
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(162, result.exitStatus);
  EXPECT_EQ("", file("x_1.tst"));
  EXPECT_FALSE(dir.exists("x_1.ans"));
}

TEST_F(TestgenTest, AnInterruptEndsItSilently) {
  for (int signal : {SIGINT, SIGQUIT}) {
    RunOptions options;
    options.workingDirectory = dir.path();
    InteractiveProcess waiting(TESTGEN, {}, options);
    ASSERT_TRUE(waiting.readUntil("test #1: "));
    waiting.write("2\n");
    // The second prompt shows that the generator has taken the first size and gone on to the next
    // before the signal is sent.
    ASSERT_TRUE(waiting.readUntil("test #2: "));
    waiting.signal(signal);
    RunResult result = waiting.wait();
    EXPECT_EQ(255, result.exitStatus) << signal;
    EXPECT_EQ("test #1: test #2: ", result.out) << signal;
  }
}

TEST_F(TestgenTest, TheSameSizesGiveTheSameFilesWhichTheCheckerAccepts) {
  const std::string sizes = "7\n0\n100\n-3\n1\n55\n2\n99\n12\n";
  generate(sizes);
  std::vector<std::string> first;
  for (int n = 1; n <= 9; ++n) {
    const std::string name = "x_" + std::to_string(n);
    first.push_back(file(name + ".tst") + file(name + ".ans"));
    // The answer file serves as both the second and the third argument.
    RunResult check =
        run(CHECKER, {dir.file(name + ".tst"), dir.file(name + ".ans"), dir.file(name + ".ans")});
    EXPECT_EQ(0, check.exitStatus) << name << ": " << check.err;
  }
  // The second run overwrites the files of the first, which is why their bytes were kept in
  // memory.
  generate(sizes);
  for (int n = 1; n <= 9; ++n) {
    const std::string name = "x_" + std::to_string(n);
    EXPECT_EQ(first[n - 1], file(name + ".tst") + file(name + ".ans")) << name;
  }
}

}  // namespace
