// The checker as a contest system runs it: a real process on fixture files,
// with and without a result file. Every case checks the exit status, the
// console transcript or the result file's bytes, and that standard output
// stays empty.
#include <gtest/gtest.h>

#include <optional>

#include "pcscreen/cp866.h"
#include "tests/support/checker_texts.h"
#include "tests/support/process.h"
#include "tests/support/transcript.h"

using pcscreen::cp866ToUtf8;
using pcscreen::literals::operator""_cp866;
using namespace testing_support;

namespace {

const std::string CHECKER = CHECKER_PATH;

// One run's fixture and the verdict expected of it. An output or answer of "" is a file that
// exists and is empty, which is not the same case as none.
struct Case {
  const char* what;
  std::optional<std::string> output;  // none: the file does not exist
  std::optional<std::string> answer;
  // The verdict's number: the exit status when no result file is named, and the Result Number when
  // one is.
  int code;
  std::string description;  // CP866
  std::string comment;      // CP866; "@" stands for the answer file's name
};

class CheckerTest : public ::testing::Test {
 protected:
  // Runs the checker twice on the same three files, first without and then with a result file.
  // Both files that may be missing are removed first, since all cases of a test share one folder
  // and a file left by the case before would hide that this one has none.
  void check(const Case& c) {
    SCOPED_TRACE(c.what);
    ::unlink(dir.file("out.txt").c_str());
    ::unlink(dir.file("ans.txt").c_str());
    dir.write("in.txt", "3\r\n");
    if (c.output) dir.write("out.txt", *c.output);
    if (c.answer) dir.write("ans.txt", *c.answer);
    std::string comment = c.comment;
    // The folder's path is known only at run time, so the name goes in here, before the cut below,
    // which has to count its characters too.
    if (auto at = comment.find('@'); at != std::string::npos) {
      comment.replace(at, 1, dir.file("ans.txt"));
    }
    comment = comment.substr(0, 255);  // every comment is cut to 255 characters
    // All three paths are passed even when a file was not written, so that the checker itself
    // meets the missing file.
    const std::vector<std::string> files = {dir.file("in.txt"), dir.file("out.txt"),
                                            dir.file("ans.txt")};

    RunResult console = run(CHECKER, files);
    EXPECT_EQ(c.code, console.exitStatus);
    EXPECT_EQ("", console.out);
    // The transcript wraps at 80 columns and the comment line is cut at 255.
    const std::string line = cp866ToUtf8(c.description + (" " + comment + " ").substr(0, 255));
    // For the 255 nines the comment already fills 255 characters, so the leading space pushes out
    // its last character and the closing space.
    EXPECT_EQ(line, unwrapped(console.err));

    std::vector<std::string> withResult = files;
    withResult.push_back(dir.file("result.txt"));
    RunResult saved = run(CHECKER, withResult);
    EXPECT_EQ("", saved.out);
    // A failure (5) shows the same transcript as before and creates no result file. With any other
    // verdict the file carries the code, the exit status is 0 and the console stays silent.
    if (c.code == 5) {
      EXPECT_EQ(5, saved.exitStatus);
      EXPECT_EQ(line, unwrapped(saved.err));
      EXPECT_FALSE(dir.exists("result.txt"));
    } else {
      EXPECT_EQ(0, saved.exitStatus);
      EXPECT_EQ("", saved.err);
      // Compared as raw CP866 bytes, with the comment at its full 255 characters, not shortened
      // once more as on the console.
      EXPECT_EQ(".Result Number = " + std::to_string(c.code) + "\r\n.Result Description = " +
                    c.description + "\r\n.Check Comments = " + comment + "\r\n",
                dir.read("result.txt"));
      ::unlink(dir.file("result.txt").c_str());
    }
  }
  TempDir dir;
};

TEST_F(CheckerTest, ComparesTheContestantsIntegerWithTheAnswer) {
  // Two limits meet here. 2147483648 does not fit 32 bits and is no integer at all, while 70000 is
  // read and then found too large. $FFFF is 65535, so too large, but $FFFF8000 is -32768 in 32
  // bits and passes.
  const Case cases[] = {
      {"equal", "42\r\n", "42\r\n", 0, OK, ""},
      {"equal after blanks", "  -17\r\n", "-17", 0, OK, ""},
      {"equal in another notation", "+0012", "$c", 0, OK, ""},
      {"hexadecimal", "$7b", "123", 0, OK, ""},
      {"upper bound", "32767", "32767", 0, OK, ""},
      {"lower bound", "-32768", "-32768", 0, OK, ""},
      {"hexadecimal lower bound", "$FFFF8000", "-32768", 0, OK, ""},
      {"255 zeros", std::string(255, '0'), "0", 0, OK, ""},
      {"trailing blanks of every kind", "5 \t\r\n \n", "5", 0, OK, ""},
      {"Ctrl-Z ends the output", "5\x1a junk", "5", 0, OK, ""},
      {"more after the number", "42 43", "42", 2, PE, EXTRA},
      {"a form feed is not a blank", "42\f", "42", 2, PE, notAnInteger("42\f")},
      {"a form feed after a blank is more", "42 \f", "42", 2, PE, EXTRA},
      {"different", "41", "42", 1, WA, ""},
      {"different, trailing data not looked at", "41 junk", "42", 1, WA, ""},
      {"not a number", "abc", "42", 2, PE, notAnInteger("abc")},
      {"digits then a letter", "12a", "12", 2, PE, notAnInteger("12a")},
      {"a decimal point", "1.0", "1", 2, PE, notAnInteger("1.0")},
      {"control bytes belong to the token", "1\x01", "1", 2, PE, notAnInteger("1\x01")},
      {"255 nines", std::string(255, '9'), "9", 2, PE, notAnInteger(std::string(255, '9'))},
      {"32-bit overflow", "2147483648", "0", 2, PE, notAnInteger("2147483648")},
      {"too large", "70000", "7", 2, PE, TOO_LARGE},
      {"just too large", "32768", "7", 2, PE, TOO_LARGE},
      {"hexadecimal too large", "$FFFF", "7", 2, PE, TOO_LARGE},
      {"32-bit minimum is too large", "$80000000", "7", 2, PE, TOO_LARGE},
      {"empty output", "", "42", 2, PE, UNEXPECTED_END},
      {"only blanks", " \r\n", "42", 2, PE, UNEXPECTED_END},
      {"token over 255 characters", std::string(256, '1'), "1", 2, PE,
       std::string("Слишком длинная строка во входном файле"_cp866)},
      {"missing output", std::nullopt, "42", 2, PE, ""},  // comment set below
      {"bad answer", "42", "70000", 5, FAILURE, TOO_LARGE + " (@)"},
      {"answer not a number", "42", "x", 5, FAILURE, notAnInteger("x") + " (@)"},
      {"empty answer", "42", "", 5, FAILURE, UNEXPECTED_END + " (@)"},
      {"missing answer", "42", std::nullopt, 5, FAILURE, UNEXPECTED_END + " (@)"},
      {"output read before the answer", "abc", "x", 2, PE, notAnInteger("abc")},
      {"output read before a missing answer", "", std::nullopt, 2, PE, UNEXPECTED_END},
      {"nothing after the answer's number examined", "17", "17 junk\x01 99999999999", 0, OK, ""},
  };
  for (Case c : cases) {
    // The message names the output file, for which "@" cannot stand. This replaces the comment of
    // any case without an output.
    if (!c.output) c.comment = std::string("Отсутствует файл "_cp866) + dir.file("out.txt");
    check(c);
  }
}

TEST_F(CheckerTest, AWrongArgumentCountShowsTheUsage) {
  RunResult result = run(CHECKER, {"a", "b"});
  EXPECT_EQ(5, result.exitStatus);
  // Compared without unwrapping, so the line break before the synopsis is checked as well.
  EXPECT_EQ(
      "ОШИБКА Тестирующая программа должна вызываться со следующими параметрами:\n"
      "checker <input file> <output file> <answer file> [<result file>] \n",
      result.err);
  EXPECT_EQ("", result.out);
}

}  // namespace
