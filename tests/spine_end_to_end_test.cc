// The library's spine as a real process: the test-only probe checker runs on
// fixture files and obeys the command in its input file. Every case checks
// the exit status, the result file's bytes, that standard output stays empty,
// and the transcript on standard error.
#include <gtest/gtest.h>

#include <optional>

#include "pcscreen/cp866.h"
#include "tests/support/process.h"
#include "tests/support/transcript.h"

using pcscreen::literals::operator""_cp866;
using testing_support::run;
using testing_support::RunResult;
using testing_support::TempDir;
using testing_support::unwrapped;

namespace {

const std::string PROBE = SPINE_PROBE;

// Builds the exact bytes expected in a result file: three CRLF lines, with description and comment
// already in CP866. An empty comment still leaves the space after the equals sign.
std::string resultFile(const std::string& number, std::string_view description,
                       std::string_view comment) {
  return ".Result Number = " + number + "\r\n.Result Description = " + std::string(description) +
         "\r\n.Check Comments = " + std::string(comment) + "\r\n";
}

// One command for the probe with both ways of reporting it: the UTF-8 transcript on the screen and
// the CP866 bytes in the file.
struct Case {
  const char* what;
  std::string command;  // the probe's input file
  std::string output;   // the contestant's output
  int exitStatus;
  std::string transcript;            // without a result file
  // None means that the run ends as a failure even when a result file is named, so the transcript
  // is expected again and no file.
  std::optional<std::string> saved;  // the result file, when one is named
};

// GoogleTest builds a new fixture for each test, so the folder starts afresh there; within one
// test, files stay from one run to the next.
class SpineTest : public ::testing::Test {
 protected:
  // Lays out the three files, runs the probe on them and checks that standard output stayed empty.
  // It does not remove an earlier result.txt, so a test that later expects none must delete it
  // first.
  RunResult probe(const std::string& command, const std::string& output,
                  bool withResultFile = false, const std::string& answer = "") {
    dir.write("in.txt", command);
    dir.write("out.txt", output);
    dir.write("ans.txt", answer);
    std::vector<std::string> arguments = {dir.file("in.txt"), dir.file("out.txt"),
                                          dir.file("ans.txt")};
    if (withResultFile) arguments.push_back(dir.file("result.txt"));
    RunResult result = run(PROBE, arguments);
    EXPECT_EQ("", result.out);
    return result;
  }
  TempDir dir;
};

TEST_F(SpineTest, EveryVerdictIsReportedOnTheConsoleOrInTheResultFile) {
  // These go into the result file's bytes and so are CP866, while the transcripts below are plain
  // literals.
  const std::string wa(("WA Неверный ответ"_cp866));
  const std::string pe(("PE Неверный формат вывода"_cp866));
  const std::string pc((" Частично верный ответ"_cp866));
  // The number after PC is the code less 6: 7 gives PC1, -1 gives PC-7, and 6 itself gives no
  // number. Code -1 leaves the process as 255, because an exit status keeps the low eight bits,
  // but the result file still says -1.
  const Case cases[] = {
      {"accepted", "conclude 0", " \t\r\n ", 0, "ok  \n", resultFile("0", "ok", "")},
      {"more than blanks after the answer", "conclude 0", "\n\f", 2,
       "PE Неверный формат вывода Лишняя информация в выходном файле \n",
       resultFile("2", pe, "Лишняя информация в выходном файле"_cp866)},
      {"a Ctrl-Z hides what follows it", "conclude 0", "  \x1a junk", 0, "ok  \n",
       resultFile("0", "ok", "")},
      {"wrong answer", "conclude 1", "", 1, "WA Неверный ответ  \n", resultFile("1", wa, "")},
      {"presentation error", "conclude 2 bad", "", 2, "PE Неверный формат вывода bad \n",
       resultFile("2", pe, "bad")},
      {"partial credit 0", "conclude 6", "", 6, "PC Частично верный ответ  \n",
       resultFile("6", "PC" + pc, "")},
      {"partial credit 1", "conclude 7 half", "", 7, "PC1 Частично верный ответ half \n",
       resultFile("7", "PC1" + pc, "half")},
      {"code -1", "conclude -1", "", 255, "PC-7 Частично верный ответ  \n",
       resultFile("-1", "PC-7" + pc, "")},
      {"code 3", "conclude 3 dropped", "", 5, "ОШИБКА Неверный код результата проверки \n",
       std::nullopt},
      {"code 4", "conclude 4", "", 5, "ОШИБКА Неверный код результата проверки \n", std::nullopt},
      {"failure", "conclude 5 x", "", 5, "ОШИБКА x \n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The run without a result file comes first: the verdict is then the exit status and the text
    // on the screen.
    RunResult console = probe(c.command, c.output);
    EXPECT_EQ(c.exitStatus, console.exitStatus);
    EXPECT_EQ(c.transcript, console.err);
    EXPECT_FALSE(dir.exists("result.txt"));

    RunResult saved = probe(c.command, c.output, true);
    if (c.saved) {
      // Once the verdict is in the file, the exit status is 0 even for a wrong answer, and the
      // screen stays empty. The file is deleted afterwards, or the next case would find it where
      // none may exist.
      EXPECT_EQ(0, saved.exitStatus);
      EXPECT_EQ("", saved.err);
      EXPECT_EQ(*c.saved, dir.read("result.txt"));
      ::unlink(dir.file("result.txt").c_str());
    } else {
      // A failure always reaches the screen and never a result file.
      EXPECT_EQ(5, saved.exitStatus);
      EXPECT_EQ(c.transcript, saved.err);
      EXPECT_FALSE(dir.exists("result.txt"));
    }
  }
}

TEST_F(SpineTest, ALongCommentIsCutTo255Characters) {
  // One space and 254 characters fill the comment line: the closing space and
  // the line end are lost.
  const std::string comment(254, 'c');
  RunResult console = probe("conclude 1 " + comment, "");
  EXPECT_EQ(1, console.exitStatus);
  EXPECT_EQ("WA Неверный ответ " + comment, unwrapped(console.err));
  // Looks at the character before the last one, so a transcript that ends in two line ends fails
  // here.
  EXPECT_NE('\n', console.err.end()[-2]);

  // The file's comment has no leading space to count, so it keeps 255 of the 300 characters, one
  // more than the screen could show.
  probe("conclude 1 " + std::string(300, 'c'), "", true);
  EXPECT_EQ(resultFile("1", "WA Неверный ответ"_cp866, std::string(255, 'c')),
            dir.read("result.txt"));
}

TEST_F(SpineTest, AWrongArgumentCountIsAUsageFailure) {
  const std::string usage =
      "ОШИБКА Тестирующая программа должна вызываться со следующими параметрами:\n"
      "CHECK.EXE <input file> <output file> <answer file> [<result file>] \n";
  // Three or four arguments are right, so these try none, two and five. The five include a result
  // path in its usual fourth place, to show that a usage failure does not create it.
  const std::vector<std::vector<std::string>> counts = {
      {}, {"a", "b"}, {"a", "b", "c", dir.file("result.txt"), "e"}};
  for (const auto& arguments : counts) {
    // The usage line must show the bare program name whether the path is written with backslashes
    // or slashes.
    for (const char* argv0 : {"C:\\JUDGE\\CHECK.EXE", "/opt/judge/CHECK.EXE"}) {
      testing_support::RunOptions options;
      options.argv0 = argv0;
      RunResult result = run(PROBE, arguments, options);
      EXPECT_EQ(5, result.exitStatus);
      EXPECT_EQ(usage, result.err);
      EXPECT_EQ("", result.out);
      EXPECT_FALSE(dir.exists("result.txt"));
    }
  }
}

TEST_F(SpineTest, AMissingOutputFileIsAPresentationError) {
  dir.write("in.txt", "conclude 0");
  dir.write("ans.txt", "");
  // The empty name selects the temporary folder itself as the output path.
  for (const std::string name : {"missing.txt", ""}) {
    // A folder is not a file either.
    const std::string output = name.empty() ? dir.path() : dir.file(name);
    const std::vector<std::string> files = {dir.file("in.txt"), output, dir.file("ans.txt")};
    // Run directly, because the probe helper would create out.txt and pass that.
    RunResult console = run(PROBE, files);
    EXPECT_EQ(2, console.exitStatus);
    EXPECT_EQ("PE Неверный формат вывода Отсутствует файл " + output + " ", unwrapped(console.err));

    std::vector<std::string> withResult = files;
    withResult.push_back(dir.file("result.txt"));
    RunResult saved = run(PROBE, withResult);
    // A missing output is an ordinary verdict, so with a result file it is saved there and the
    // process ends with 0.
    EXPECT_EQ(0, saved.exitStatus);
    EXPECT_EQ("", saved.err);
    EXPECT_EQ(resultFile("2", "PE Неверный формат вывода"_cp866,
                         std::string("Отсутствует файл "_cp866) + output),
              dir.read("result.txt"));
  }
}

// Unlike a missing output, a missing answer is not reported as missing: the message is the one for
// reading past the end, as if the file were empty.
TEST_F(SpineTest, AMissingAnswerFileFailsAtItsFirstRead) {
  dir.write("in.txt", "take-past-end answer");
  dir.write("out.txt", "");
  const std::string answer = dir.file("no-answer.txt");
  RunResult result =
      run(PROBE, {dir.file("in.txt"), dir.file("out.txt"), answer, dir.file("result.txt")});
  EXPECT_EQ(5, result.exitStatus);
  EXPECT_EQ("ОШИБКА Чтение после конца файла (" + answer + ") ", unwrapped(result.err));
  EXPECT_FALSE(dir.exists("result.txt"));
}

TEST_F(SpineTest, AResultFileThatCannotBeWrittenIsAFailure) {
  // The first target cannot be created, as its folder does not exist. The second opens, but
  // writing to /dev/full fails for lack of space, so errors in writing must be noticed too.
  for (const std::string& target :
       {dir.file("no/such/folder/result.txt"), std::string("/dev/full")}) {
    dir.write("in.txt", "conclude 1");
    dir.write("out.txt", "");
    dir.write("ans.txt", "");
    RunResult result =
        run(PROBE, {dir.file("in.txt"), dir.file("out.txt"), dir.file("ans.txt"), target});
    // The command asked for code 1, but a verdict that could not be saved turns into failure 5.
    EXPECT_EQ(5, result.exitStatus);
    EXPECT_EQ("ОШИБКА Невозможно создать файл с результатом проверки " + target + " ",
              unwrapped(result.err));
    EXPECT_EQ("", result.out);
  }
}

TEST_F(SpineTest, ReadingAfterTheEndIsAFailureInEveryRole) {
  // The input role needs no data of its own: its file holds the command.
  const struct {
    const char* role;
    const char* file;  // quoted in the comment; none for the output
  } roles[] = {{"input", "in.txt"}, {"output", nullptr}, {"answer", "ans.txt"}};
  for (const auto& r : roles) {
    RunResult result = probe(std::string("take-past-end ") + r.role, "12", false, "34");
    EXPECT_EQ(5, result.exitStatus) << r.role;
    const std::string suffix = r.file ? " (" + dir.file(r.file) + ")" : "";
    EXPECT_EQ("ОШИБКА Чтение после конца файла" + suffix + " ", unwrapped(result.err)) << r.role;
  }
}

TEST_F(SpineTest, TokensEndAtBlanksAndAtTheFirstCtrlZ) {
  // The 6 lies behind the Ctrl-Z, so the one token is 5; the probe puts a bar after each token.
  RunResult result = probe("tokens output", " 5\x1a 6", false);
  EXPECT_EQ("WA Неверный ответ 5| \n", result.err);
  // A form feed is not a blank: it stays inside the first token and is shown as its CP866 glyph.
  // Tab, line end and spaces do separate, and the trailing ones add no empty token.
  result = probe("tokens output", "a\fb\tc\r\nd  ", false);
  EXPECT_EQ("WA Неверный ответ a♀b|c|d| \n", result.err);
}

TEST_F(SpineTest, ATokenOver255CharactersIsTooLongInEveryRole) {
  // 254 characters and one more make 255, the longest token allowed; the differing last letter
  // shows that the end was not lost.
  const std::string longest = std::string(254, 't') + "u";
  // Uses the result file because the screen's comment line has room for just 254 characters after
  // its leading space.
  RunResult whole = probe("token output", longest, true);
  EXPECT_EQ(resultFile("1", "WA Неверный ответ"_cp866, longest), dir.read("result.txt"));

  // With 256 characters the contestant's output is a presentation error, while the same token in
  // the answer file, below, is a failure that names the file.
  RunResult output = probe("token output", longest + "v");
  EXPECT_EQ(2, output.exitStatus);
  EXPECT_EQ("PE Неверный формат вывода Слишком длинная строка во входном файле \n", output.err);

  RunResult answer = probe("token answer", "", false, longest + "v");
  EXPECT_EQ(5, answer.exitStatus);
  EXPECT_EQ("ОШИБКА Слишком длинная строка во входном файле (" + dir.file("ans.txt") + ") ",
            unwrapped(answer.err));
}

// On a terminal the report is streamed with colours; a contestant's bytes
// show as glyphs and never act as control codes.
TEST_F(SpineTest, ATerminalGetsColoursAndGlyphs) {
  dir.write("ans.txt", "");
  // The expected streams are split before D because a hex escape would otherwise take that letter
  // as another digit. The first output gives its length, 7, since it holds a NUL; on the screen
  // its escape byte becomes an arrow and the NUL a space.
  const struct {
    std::string command;
    std::string output;
    std::string screen;
  } cases[] = {
      {"token output", std::string("\x1b[2J\0\x07!", 7),
       "\x1b[91mWA Неверный ответ\x1b[37m ←[2J \a! \r\x1b"
       "D\x1b[39m"},
      {"conclude 0", "1",
       "\x1b[96mPE Неверный формат вывода\x1b[37m Лишняя информация в выходном файле \r\x1b"
       "D\x1b[39m"},
      {"conclude 0", "",
       "\x1b[92mok\x1b[37m  \r\x1b"
       "D\x1b[39m"},
      {"conclude 8", "",
       "\x1b[93mPC2 Частично верный ответ\x1b[37m  \r\x1b"
       "D\x1b[39m"},
      {"conclude 5 x", "",
       "\x1b[91mОШИБКА\x1b[37m x \r\x1b"
       "D\x1b[39m"},
  };
  // NO_COLOR set and not empty takes the colours out, and nothing else.
  auto withoutColours = [](std::string screen) {
    // Cuts from each escape and bracket through the next m: "\x1b[92mok" loses five characters and
    // leaves "ok". The escape followed by D has no bracket, so the line end stays, as does the
    // arrow glyph before a bracket.
    for (std::size_t at; (at = screen.find("\x1b[")) != std::string::npos;)
      screen.erase(at, screen.find('m', at) + 1 - at);
    return screen;
  };
  for (const auto& c : cases) {
    dir.write("in.txt", c.command);
    dir.write("out.txt", c.output);
    // The empty entry adds no variable to the environment, and "NO_COLOR=" sets it to nothing;
    // both must keep the colours.
    for (const std::string noColour : {"", "NO_COLOR=", "NO_COLOR=1"}) {
      std::vector<std::string> environment;
      if (!noColour.empty()) environment.push_back(noColour);
      auto result = testing_support::runOnTerminal(
          PROBE, {dir.file("in.txt"), dir.file("out.txt"), dir.file("ans.txt")}, dir.path(), "",
          environment);
      EXPECT_EQ(noColour == "NO_COLOR=1" ? withoutColours(c.screen) : c.screen, result.screen)
          << c.command << " " << noColour;
    }
  }
}

}  // namespace
