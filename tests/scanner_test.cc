// The scanner in-process, on files held in memory: look-ahead, the Ctrl-Z
// end, tokens, bulk skipping across buffer edges, and reading problems.
#include <gtest/gtest.h>

#include <random>

#include "checklib/file_scanner.h"
#include "pcscreen/cp866.h"
#include "tests/support/library_fixture.h"

using namespace checklib;
using pcscreen::literals::operator""_cp866;

namespace {

class ScannerTest : public testing_support::LibraryTest {
 protected:
  FileScanner& openOutput(const std::string& bytes) {
    doubles_.files.files["out"] = bytes;
    outputScanner.open("out", ROLE_OUTPUT);
    return outputScanner;
  }
};

TEST_F(ScannerTest, LooksOneCharacterAheadAndEndsAtTheFirstCtrlZ) {
  FileScanner& s = openOutput(
      "5\x1a"
      "6");
  EXPECT_EQ('5', s.current());
  EXPECT_EQ('5', s.take());
  EXPECT_TRUE(s.atEnd());
  EXPECT_TRUE(s.atEndAfterBlanks());
  EXPECT_TRUE(openOutput("\x1a"
                         "abc")
                  .atEnd());
  EXPECT_TRUE(openOutput("").atEnd());
}

TEST_F(ScannerTest, ReadTokenStopsAtTheStopSetOnly) {
  FileScanner& s = openOutput("ab\tc");
  EXPECT_EQ("ab", s.readToken(CharSet{}, BLANKS).view());
  EXPECT_EQ('\t', s.current());
  EXPECT_EQ("ab\fc", openOutput("ab\fc").readToken(CharSet{}, BLANKS).view());
  EXPECT_EQ("x", openOutput(" \r\n\tx y").readToken(BLANKS, BLANKS).view());
}

TEST_F(ScannerTest, TokensOf255AreWholeAnd256AreRejectedBeforeTheLast) {
  const std::string longest = std::string(254, 'a') + "b";
  EXPECT_EQ(longest, openOutput(longest + " ").readToken(BLANKS, BLANKS).view());

  FileScanner& s = openOutput(std::string(255, 'a') + "Z");
  const int status = exitStatusOf([&] { s.readToken(BLANKS, BLANKS); });
  EXPECT_EQ(VERDICT_PE, status);
  EXPECT_EQ('Z', s.current());
  EXPECT_EQ("PE Неверный формат вывода Слишком длинная строка во входном файле \n", screen());
}

// The contestant is blamed only for an output that is not there to read; a
// checker short of descriptors or memory, or an I/O error, fails the check.
TEST_F(ScannerTest, AnOutputThatCannotBeOpenedIsBlamedOnlyWhenItIsTheFilesFault) {
  using platform::IoError;
  const struct {
    IoError error;
    int status;
    const char* screen;
  } cases[] = {
      {IoError::notFound, VERDICT_PE, "PE Неверный формат вывода Отсутствует файл out \n"},
      {IoError::accessDenied, VERDICT_PE, "PE Неверный формат вывода Отсутствует файл out \n"},
      {IoError::tooManyOpen, VERDICT_FAIL, "ОШИБКА Ошибка открытия файла (out) \n"},
      {IoError::outOfMemory, VERDICT_FAIL, "ОШИБКА Ошибка открытия файла (out) \n"},
      {IoError::readFault, VERDICT_FAIL, "ОШИБКА Ошибка открытия файла (out) \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.error));
    doubles_.errorStream.text.clear();
    startConsole(doubles_.system);  // a fresh screen for each run
    doubles_.files.openFails["out"] = c.error;
    EXPECT_EQ(c.status, exitStatusOf([] { outputScanner.open("out", ROLE_OUTPUT); }));
    EXPECT_EQ(c.screen, screen());
  }
}

TEST_F(ScannerTest, AReadErrorIsAFailureNamingTheFile) {
  doubles_.files.files["ans"] = "12 34";
  doubles_.files.readFailsAfter["ans"] = 1;
  answerScanner.open("ans", ROLE_ANSWER);
  EXPECT_EQ(VERDICT_FAIL, exitStatusOf([] { answerScanner.readToken(BLANKS, BLANKS); }));
  EXPECT_EQ("ОШИБКА Ошибка чтения файла (ans) \n", screen());
}

// skipChars must leave the scanner exactly where taking characters one by one
// would, whatever the set and wherever the buffer and read boundaries fall.
TEST_F(ScannerTest, BulkSkippingMatchesTakingOneByOne) {
  // Sets for each way of scanning: members with distinct low nibbles, up to
  // four members sharing one, larger sets, a Ctrl-Z in the set, no members.
  const CharSet sets[] = {BLANKS,
                          CharSet{' '},
                          CharSet{'a', 'b', 'c', 'd', 'e', 'f'},
                          CharSet{'\t', ')', ' '},
                          CharSet{'a', 'f', 'q', ' ', '\t', '\r'},
                          CharSet{' ', 26},
                          CharSet{}};
  std::mt19937 random(7);
  for (std::size_t chunk :
       {std::size_t{1}, std::size_t{7}, std::size_t{4096}, FileScanner::BUFFER_SIZE}) {
    doubles_.files.chunk = chunk;
    for (const CharSet& set : sets) {
      for (int round = 0; round < 6; ++round) {
        // Long runs of the set's members broken by an occasional other byte.
        std::string members, others;
        for (int c = 0; c < 256; ++c) {
          if (c != 26) (set.contains(static_cast<unsigned char>(c)) ? members : others) += char(c);
        }
        if (members.empty()) members = others;
        std::string bytes;
        const std::size_t length =
            1 + random() % (round == 0 ? FileScanner::BUFFER_SIZE + 300 : 5000);
        for (std::size_t i = 0; i < length; ++i) {
          bytes += random() % 3000 == 0 ? others[random() % others.size()]
                                        : members[random() % members.size()];
        }
        if (round % 2) bytes[length - 1 - random() % std::min<std::size_t>(200, length)] = 26;
        doubles_.files.files["bulk"] = bytes;
        doubles_.files.files["slow"] = bytes;
        FileScanner bulk, slow;
        bulk.open("bulk", ROLE_INPUT);
        slow.open("slow", ROLE_INPUT);
        while (!slow.atEnd()) {
          bulk.skipChars(set);
          while (!slow.atEnd() && set.contains(slow.current())) slow.take();
          ASSERT_EQ(slow.atEnd(), bulk.atEnd());
          ASSERT_EQ(slow.current(), bulk.current());
          if (slow.atEnd()) break;
          slow.take();
          bulk.take();
        }
      }
    }
  }
}

}  // namespace
