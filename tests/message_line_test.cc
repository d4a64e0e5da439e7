// The verdict line of the ICPC protocol: every byte through its CP866 glyph,
// but the two whose glyphs show as blanks, NUL and FF, as their codes.
#include "checklib/message_line.h"

#include <gtest/gtest.h>

#include <string>

#include "pcscreen/cp866.h"
#include "tests/support/checker_texts.h"

using checklib::messageLine;
using pcscreen::cp866ToUtf8Line;
using namespace testing_support;

namespace {

TEST(MessageLineTest, OnlyTheBytesThatShowAsBlanksAreEscaped) {
  std::string escaped;
  // All 256 values are tried, each placed after a digit, so the byte under test is never the first
  // of its token.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const std::string token = "1" + std::string(1, static_cast<char>(b));
    const std::string line = messageLine(PE, notAnInteger(token));
    // CP866 has no such quotation mark, so finding one proves that the byte was escaped and not
    // shown by its glyph.
    if (line.find("‹") != std::string::npos) {
      escaped += static_cast<char>(b);
      char code[3];
      std::snprintf(code, sizeof code, "%02X", b);
      // The expected line is the message for plain "1" with the code put in after that digit. The
      // position is measured after conversion, since insert counts UTF-8 bytes.
      EXPECT_EQ(cp866ToUtf8Line(PE) + " " +
                    cp866ToUtf8Line(notAnInteger("1"))
                        .insert(cp866ToUtf8Line("Вместо \"1"_cp866).size(),
                                std::string("‹") + code + "›"),
                line);
    } else {
      EXPECT_EQ(cp866ToUtf8Line(PE) + " " + cp866ToUtf8Line(notAnInteger(token)), line);
    }
  }
  // The length is given because the text begins with NUL.
  EXPECT_EQ(std::string("\0\xFF", 2), escaped);
}

TEST(MessageLineTest, TheCallerNamesWhatElseIsEscaped) {
  EXPECT_EQ("ok", messageLine("ok", ""));
  EXPECT_EQ("a‹62› ‹00›c", messageLine("ab", std::string("\0c", 2), checklib::CharSet{0, 'b'}));
  EXPECT_EQ("a b", messageLine("a", std::string("b", 1), checklib::CharSet{}));
}

}  // namespace
