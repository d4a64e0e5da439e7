// The one integer check under each contest system's protocol: the native
// command line, the ICPC output validator (DOMjudge, Kattis) and the CMS
// checker, real processes on fixture files. One table of cases runs under all
// three; each asserts the exit status and every stream and file the protocol
// writes, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "pcscreen/cp866.h"
#include "pcscreen/screen_model.h"
#include "tests/support/checker_texts.h"
#include "tests/support/process.h"

using pcscreen::cp866ToUtf8Line;
using pcscreen::literals::operator""_cp866;
using namespace testing_support;

namespace {

const std::string NATIVE = CHECKER_PATH;
const std::string ICPC = CHECKER_ICPC_PATH;
const std::string CMS = CHECKER_CMS_PATH;

const std::string USAGE_HEADER(
    ("Тестирующая программа должна вызываться со следующими параметрами:"_cp866));

struct Case {
  const char* what;
  std::optional<std::string> input;  // none: the file does not exist
  std::string output;
  std::optional<std::string> answer;
  int code;                 // the verdict: 0, 1, 2 or 5
  std::string description;  // CP866
  std::string comment;      // CP866; "@" stands for the answer file's path
};

// What the native checker shows when standard error is not a terminal: the
// screen's transcript of the report line.
std::string nativeTranscript(const std::string& description, const std::string& comment) {
  pcscreen::ScreenModel screen;
  screen.put(description);
  screen.put(std::string(" " + comment + " \r\n").substr(0, 255));
  return screen.transcript();
}

std::string verdictLine(const std::string& description, const std::string& comment) {
  return cp866ToUtf8Line(description) + (comment.empty() ? "" : " " + cp866ToUtf8Line(comment)) +
         "\n";
}

class ProtocolsTest : public ::testing::Test {
 protected:
  // Lays out the case's files; returns the comment with the answer's path.
  std::string prepare(const Case& c) {
    std::filesystem::remove_all(dir.path() + "/feedback");
    for (const char* name : {"in.txt", "out.txt", "ans.txt"}) ::unlink(dir.file(name).c_str());
    ::mkdir(feedback().c_str(), 0777);
    if (c.input) dir.write("in.txt", *c.input);
    dir.write("out.txt", c.output);
    if (c.answer) dir.write("ans.txt", *c.answer);
    std::string comment = c.comment;
    if (auto at = comment.find('@'); at != std::string::npos)
      comment.replace(at, 1, dir.file("ans.txt"));
    return comment;
  }
  std::string feedback() const { return dir.file("feedback"); }
  // The names in the feedback folder, in order.
  std::vector<std::string> feedbackFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(feedback()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  void checkNative(const Case& c) {
    const std::string comment = prepare(c);
    RunResult r = run(NATIVE, {dir.file("in.txt"), dir.file("out.txt"), dir.file("ans.txt")});
    EXPECT_EQ(c.code, r.exitStatus);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(nativeTranscript(c.description, comment), r.err);
  }

  // The contestant's output on standard input: a pipe, or the file itself.
  void checkIcpc(const Case& c, bool throughPipe) {
    const std::string comment = prepare(c);
    RunOptions options;
    if (throughPipe) {
      options.standardInput = c.output;
    } else {
      options.standardInputFile = dir.file("out.txt");
    }
    RunResult r =
        run(ICPC, {dir.file("in.txt"), dir.file("ans.txt"), feedback(), "case_sensitive"}, options);
    const std::string line = verdictLine(c.description, comment);
    EXPECT_EQ("", r.out);
    if (c.code == 5) {
      EXPECT_EQ(1, r.exitStatus);
      EXPECT_EQ(line, r.err);
      EXPECT_EQ(std::vector<std::string>{"judgeerror.txt"}, feedbackFiles());
      EXPECT_EQ(line, testing_support::readFile(feedback() + "/judgeerror.txt"));
    } else {
      EXPECT_EQ(c.code == 0 ? 42 : 43, r.exitStatus);
      EXPECT_EQ("", r.err);
      EXPECT_EQ(std::vector<std::string>{"judgemessage.txt"}, feedbackFiles());
      EXPECT_EQ(line, testing_support::readFile(feedback() + "/judgemessage.txt"));
    }
  }

  void checkCms(const Case& c) {
    const std::string comment = prepare(c);
    RunResult r = run(CMS, {dir.file("in.txt"), dir.file("ans.txt"), dir.file("out.txt")});
    EXPECT_EQ(c.code == 5 ? 1 : 0, r.exitStatus);
    EXPECT_EQ(c.code == 5 ? "" : c.code == 0 ? "1.0\n" : "0.0\n", r.out);
    EXPECT_EQ(verdictLine(c.description, comment), r.err);
  }

  TempDir dir;
};

TEST_F(ProtocolsTest, EveryProtocolGivesTheSameVerdictItsOwnWay) {
  // Past several lengths of the read buffer, and through a pipe for ICPC.
  std::string blanks(3 << 20, ' ');
  for (std::size_t i = 100; i < blanks.size(); i += 4099) blanks.replace(i, 3, "\r\n\t");
  const Case cases[] = {
      {"accepted", "3\r\n", "42\r\n", "42\r\n", 0, OK, ""},
      {"another notation", "3\r\n", "+$2A", "42", 0, OK, ""},
      {"wrong", "3\r\n", "41\n", "42\r\n", 1, WA, ""},
      {"not a number", "3\r\n", "forty-two", "42", 2, PE, notAnInteger("forty-two")},
      {"control bytes in the token shown as glyphs", "3\r\n", "4\x1b[2J", "42", 2, PE,
       notAnInteger("4\x1b[2J")},
      {"trailing data", "3\r\n", "42 43", "42", 2, PE, EXTRA},
      {"empty output", "3\r\n", "", "42", 2, PE, UNEXPECTED_END},
      {"huge trailing blanks", "3\r\n", "42" + blanks, "42", 0, OK, ""},
      {"huge trailing blanks, then more", "3\r\n", "42" + blanks + "x", "42", 2, PE, EXTRA},
      {"malformed answer file", "3\r\n", "42", "70000", 5, FAILURE, TOO_LARGE + " (@)"},
      {"missing answer file", "3\r\n", "42", std::nullopt, 5, FAILURE, UNEXPECTED_END + " (@)"},
      {"missing input file: never read", std::nullopt, "42", "42", 0, OK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      SCOPED_TRACE("native");
      checkNative(c);
    }
    {
      SCOPED_TRACE("ICPC, through a pipe");
      checkIcpc(c, true);
    }
    {
      SCOPED_TRACE("ICPC, from a file");
      checkIcpc(c, false);
    }
    {
      SCOPED_TRACE("CMS");
      checkCms(c);
    }
  }
}

// A byte whose glyph shows as a blank, NUL or FF (a no-break space), is no
// blank: the ICPC and CMS lines, which a person reads in a browser, show it
// as its code, so that "1" and a NUL never reads as "1 " and a right answer.
// The native report keeps the PC's glyph.
TEST_F(ProtocolsTest, AnInvisibleByteShowsAsItsCodeUnderIcpcAndCms) {
  const struct {
    std::string output;
    std::string shown;
  } cases[] = {
      {std::string("1\0", 2), "1‹00›"},
      {"1\xFF", "1‹FF›"},
      {std::string("\0\0", 2), "‹00›‹00›"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const Case both{"invisible", "3\r\n", c.output, "1\r\n", 2, PE, notAnInteger(c.output)};
    const std::string line =
        "PE Неверный формат вывода Вместо \"" + c.shown + "\" ожидалось целое число\n";
    prepare(both);
    RunOptions fromFile;
    fromFile.standardInputFile = dir.file("out.txt");
    RunResult icpc = run(ICPC, {dir.file("in.txt"), dir.file("ans.txt"), feedback()}, fromFile);
    EXPECT_EQ(43, icpc.exitStatus);
    EXPECT_EQ(line, testing_support::readFile(feedback() + "/judgemessage.txt"));
    RunResult cms = run(CMS, {dir.file("in.txt"), dir.file("ans.txt"), dir.file("out.txt")});
    EXPECT_EQ("0.0\n", cms.out);
    EXPECT_EQ(line, cms.err);
    checkNative(both);
  }
}

// Only the native and CMS protocols name the contestant's output file.
TEST_F(ProtocolsTest, AMissingOutputFileIsThePresentationError) {
  const Case c{"missing output", "3\r\n", "", "42", 2, PE, ""};
  prepare(c);
  ::unlink(dir.file("out.txt").c_str());
  const std::string comment = std::string("Отсутствует файл "_cp866) + dir.file("out.txt");
  RunResult native = run(NATIVE, {dir.file("in.txt"), dir.file("out.txt"), dir.file("ans.txt")});
  EXPECT_EQ(2, native.exitStatus);
  EXPECT_EQ(nativeTranscript(PE, comment), native.err);
  RunResult cms = run(CMS, {dir.file("in.txt"), dir.file("ans.txt"), dir.file("out.txt")});
  EXPECT_EQ(0, cms.exitStatus);
  EXPECT_EQ("0.0\n", cms.out);
  EXPECT_EQ(verdictLine(PE, comment), cms.err);
}

TEST_F(ProtocolsTest, AWrongCommandLineIsAFailureWithTheProtocolsUsage) {
  const std::string icpcUsage =
      "checker-icpc <input file> <answer file> <feedback dir> [flags...] "
      "< <output file>";
  const std::string cmsUsage = "checker-cms <input file> <correct output> <contestant output>";
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    int status;
    std::string usage;
  } cases[] = {
      {ICPC, {}, 1, icpcUsage},
      {ICPC, {"in", "ans"}, 1, icpcUsage},
      {ICPC, {"in", "ans", ""}, 1, icpcUsage},
      {CMS, {"in", "ans"}, 1, cmsUsage},
      {CMS, {"in", "ans", "out", "more"}, 1, cmsUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " with " + std::to_string(c.arguments.size()) + " arguments");
    RunResult r = run(c.program, c.arguments);
    EXPECT_EQ(c.status, r.exitStatus);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(cp866ToUtf8Line(FAILURE + " " + USAGE_HEADER) + "  " + c.usage + "\n", r.err);
  }
}

// Without a feedback folder to write to, the verdict cannot be delivered:
// the check failed, and must not say 42 or 43.
TEST_F(ProtocolsTest, AFeedbackFolderThatCannotBeWrittenFailsTheCheck) {
  dir.write("in.txt", "3\r\n");
  dir.write("ans.txt", "42\r\n");
  dir.write("plain-file", "");
  for (const std::string& folder : {dir.file("absent"), dir.file("plain-file")}) {
    SCOPED_TRACE(folder);
    RunOptions options;
    options.standardInput = "41";
    RunResult r = run(ICPC, {dir.file("in.txt"), dir.file("ans.txt"), folder}, options);
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ(
        cp866ToUtf8Line(FAILURE + " " +
                        std::string("Невозможно создать файл с результатом проверки "_cp866)) +
            folder + "/judgemessage.txt\n",
        r.err);
  }
}

// A score that cannot be handed over is no score: CMS must see a failure.
TEST_F(ProtocolsTest, AScoreThatCannotBeWrittenFailsTheCheck) {
  dir.write("in.txt", "3\r\n");
  dir.write("ans.txt", "42\r\n");
  dir.write("out.txt", "42\r\n");
  RunOptions options;
  options.standardOutputClosedPipe = true;
  RunResult r = run(CMS, {dir.file("in.txt"), dir.file("ans.txt"), dir.file("out.txt")}, options);
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ(cp866ToUtf8Line(FAILURE + " " +
                            std::string("Невозможно записать оценку в стандартный вывод"_cp866)) +
                "\n",
            r.err);
}

// A result that would land on a file the checker reads, under whatever
// name, is refused: the file stays as it was and the check fails.
TEST_F(ProtocolsTest, NoProtocolWritesOverAFileTheCheckerReads) {
  const std::string input = "3\r\n", output = "41\r\n", answer = "42\r\n";
  const auto lay = [&] {
    prepare({"", input, output, answer, 0, OK, ""});
    for (const char* name : {"hard-link", "soft-link"}) ::unlink(dir.file(name).c_str());
    ASSERT_EQ(0, ::link(dir.file("ans.txt").c_str(), dir.file("hard-link").c_str()));
    ASSERT_EQ(0, ::symlink("ans.txt", dir.file("soft-link").c_str()));
  };
  const auto unchanged = [&] {
    EXPECT_EQ(input, dir.read("in.txt"));
    EXPECT_EQ(output, dir.read("out.txt"));
    EXPECT_EQ(answer, dir.read("ans.txt"));
  };
  const std::string refused("Невозможно создать файл с результатом проверки "_cp866);
  for (const std::string& result :
       {dir.file("ans.txt"), dir.path() + "/./ans.txt", dir.file("hard-link"),
        dir.file("soft-link"), dir.file("in.txt"), dir.file("out.txt")}) {
    SCOPED_TRACE(result);
    lay();
    RunResult r =
        run(NATIVE, {dir.file("in.txt"), dir.file("out.txt"), dir.file("ans.txt"), result});
    EXPECT_EQ(5, r.exitStatus);
    EXPECT_EQ(nativeTranscript(FAILURE, refused + result), r.err);
    unchanged();
  }
  // The feedback folder's message file is the jury's answer: for a verdict
  // (judgemessage.txt), and for a failure (judgeerror.txt; a malformed
  // answer makes it).
  for (const char* name : {"judgemessage.txt", "judgeerror.txt"}) {
    SCOPED_TRACE(name);
    lay();
    const bool failing = std::string(name) == "judgeerror.txt";
    const std::string kept = failing ? "x" : answer;
    dir.write("ans.txt", kept);
    const std::string answerInFolder = feedback() + "/" + name;
    ASSERT_EQ(0, ::link(dir.file("ans.txt").c_str(), answerInFolder.c_str()));
    RunOptions options;
    options.standardInputFile = dir.file("out.txt");
    RunResult r = run(ICPC, {dir.file("in.txt"), answerInFolder, feedback()}, options);
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ(kept, readFile(answerInFolder));
    // The failure is told in judgeerror.txt unless that is the answer.
    EXPECT_EQ(2u - failing, feedbackFiles().size());
  }
}

// A standard stream the protocol needs, closed when the checker started, is
// the check's own failure: never a verdict, never blamed on the contestant.
TEST_F(ProtocolsTest, AClosedStandardStreamTheProtocolNeedsFailsTheCheck) {
  prepare({"", "3\r\n", "42\r\n", "42\r\n", 0, OK, ""});
  RunOptions noInput;
  noInput.closedDescriptors = {0};
  RunResult icpc = run(ICPC, {dir.file("in.txt"), dir.file("ans.txt"), feedback()}, noInput);
  EXPECT_EQ(1, icpc.exitStatus);
  EXPECT_EQ(
      cp866ToUtf8Line(FAILURE + " " + std::string("Ошибка открытия файла"_cp866)) + " (stdin)\n",
      icpc.err);
  EXPECT_EQ(std::vector<std::string>{"judgeerror.txt"}, feedbackFiles());

  for (int closed : {1, 2}) {
    SCOPED_TRACE(closed);
    RunOptions options;
    options.closedDescriptors = {closed};
    options.standardOutputFile = closed == 2 ? dir.file("score") : "";
    RunResult cms =
        run(CMS, {dir.file("in.txt"), dir.file("ans.txt"), dir.file("out.txt")}, options);
    EXPECT_EQ(1, cms.exitStatus);
    if (closed == 2) {
      EXPECT_EQ("", dir.read("score"));
    } else {
      EXPECT_EQ(
          cp866ToUtf8Line(FAILURE + " " +
                          std::string("Невозможно записать оценку в стандартный вывод"_cp866)) +
              "\n",
          cms.err);
    }
  }
}

}  // namespace
