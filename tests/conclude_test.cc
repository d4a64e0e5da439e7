// conclude() in-process, on the doubles: what only they can show, the beep's
// pitch, length and place in the report, and failures of the result file.
#include <gtest/gtest.h>

#include <functional>

#include "checklib/verdict.h"
#include "pcscreen/cp866.h"
#include "tests/support/library_fixture.h"

using namespace checklib;
using pcscreen::literals::operator""_cp866;

namespace {

class ConcludeOnTerminal : public testing_support::LibraryTest {
 protected:
  ConcludeOnTerminal() : LibraryTest(true) {}
};

TEST_F(ConcludeOnTerminal, BeepsAfterTheFailureIsShownAndBeforeTheComment) {
  EXPECT_EQ(5, exitStatusOf([] { conclude(VERDICT_FAIL, "x"); }));
  ASSERT_EQ(1u, doubles_.speaker.tones.size());
  const auto& tone = doubles_.speaker.tones[0];
  EXPECT_EQ(11931u, tone.divisor);  // 100 Hz
  EXPECT_EQ(30u, tone.delayUnits);  // about 7.4 ms
  const std::string shownBefore = screen().substr(0, tone.streamBytesBefore);
  EXPECT_EQ("\x1b[91mОШИБКА", shownBefore);
  EXPECT_EQ(
      "\x1b[37m x \r\x1b"
      "D\x1b[39m",
      screen().substr(tone.streamBytesBefore));
}

TEST_F(ConcludeOnTerminal, OnlyFailuresBeep) {
  for (int code : {0, 1, 2, 6, 7, -1}) {
    doubles_.speaker.tones.clear();
    exitStatusOf([code] { conclude(static_cast<VerdictCode>(code), ""); });
    EXPECT_TRUE(doubles_.speaker.tones.empty()) << code;
  }
}

class ConcludeWithResultFile : public testing_support::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    resultFileName.set("result");
  }
};

TEST_F(ConcludeWithResultFile, AFailedCloseIsAFailureNamingTheFile) {
  doubles_.files.closeFails["result"] = true;
  EXPECT_EQ(5, exitStatusOf([] { conclude(VERDICT_WA, ""); }));
  EXPECT_EQ("ОШИБКА Невозможно создать файл с результатом проверки result \n", screen());
  EXPECT_EQ(1u, doubles_.speaker.tones.size());
  EXPECT_EQ("", doubles_.files.files["result"]);
}

// The first line alone would read as accepted.
TEST_F(ConcludeWithResultFile, AFileWrittenOnlyInPartIsLeftEmpty) {
  doubles_.files.writeFailsAfter["result"] = 20;
  EXPECT_EQ(5, exitStatusOf([] { conclude(VERDICT_OK, ""); }));
  EXPECT_EQ("ОШИБКА Невозможно создать файл с результатом проверки result \n", screen());
  EXPECT_EQ("", doubles_.files.files["result"]);
}

TEST_F(ConcludeWithResultFile, ALongPathIsCreatedWholeAndQuotedCut) {
  const std::string path(300, 'p');
  resultFileName.set(path);
  doubles_.files.createFails[path] = platform::IoError::notFound;
  EXPECT_EQ(5, exitStatusOf([] { conclude(VERDICT_OK, ""); }));
  // The comment is cut to 255 characters, so the closing space and the line
  // end are lost.
  // The comment line, one space and the comment, is cut once more: its last
  // character goes as well. The transcript wraps at 80 columns.
  std::string shown = screen();
  std::erase(shown, '\n');
  const std::string message = "Невозможно создать файл с результатом проверки ";
  EXPECT_EQ("ОШИБКА " + message + std::string(255 - 47 - 1, 'p'), shown);
  EXPECT_EQ(0u, doubles_.files.files.count(std::string(255, 'p')));
}

class PartialCredit : public testing_support::LibraryTest {};

// A code is 8 bits: what does not fit must fail, never wrap into a verdict
// (VERDICT_PC + 250 is 256, which would read as accepted).
TEST_F(PartialCredit, OnlyWhatAVerdictCodeHoldsIsGiven) {
  const std::string invalid = "ОШИБКА Неверный код результата проверки \n";
  const struct {
    std::function<void()> call;
    int status;
    std::string screen;
  } cases[] = {
      {[] { conclude(VERDICT_PC + 250, "x"); }, 5, invalid},
      {[] { conclude(VERDICT_PC - 135, "x"); }, 5, invalid},
      {[] { concludePartialCredit(250, "x"); }, 5, invalid},
      {[] { concludePartialCredit(PARTIAL_CREDIT_MAX + 1, "x"); }, 5, invalid},
      {[] { concludePartialCredit(PARTIAL_CREDIT_MIN - 1, "x"); }, 5, invalid},
      {[] { concludePartialCredit(PARTIAL_CREDIT_MAX, "x"); }, 127,
       "PC121 Частично верный ответ x \n"},
      {[] { concludePartialCredit(PARTIAL_CREDIT_MIN, "x"); }, 128,
       "PC-134 Частично верный ответ x \n"},
      {[] { concludePartialCredit(0, "x"); }, 6, "PC Частично верный ответ x \n"},
      {[] { conclude(VERDICT_PC + 1, "x"); }, 7, "PC1 Частично верный ответ x \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    doubles_.errorStream.text.clear();
    startConsole(doubles_.system);  // a fresh screen, as in a process of its own
    EXPECT_EQ(c.status, exitStatusOf(c.call));
    EXPECT_EQ(c.screen, screen());
  }
}

}  // namespace
