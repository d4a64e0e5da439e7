// Whole, harmless UTF-8 characters told apart in text from outside.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

// Only well-formed characters pass: what the judge copies from a solution
// into its reports must stay valid UTF-8.
TEST(Utf8, TellsWholeWellFormedCharactersOnly) {
  const struct {
    std::string text;
    std::size_t length;
  } cases[] = {
      {"a", 1},
      {"\x07", 1},
      {"\xC2\xA0", 2},
      {"\xC2\x85", 0},  // a C1 control
      {"\xC0\xAF", 0},  // overlong
      {"\xD0\xAF", 2},
      {"\xE0\x80\xAF", 0},  // overlong
      {"\xE0\xA0\x80", 3},
      {"\xED\x9F\xBF", 3},
      {"\xED\xA0\x80", 0},  // a surrogate
      {"\xEF\xBF\xBD", 3},
      {"\xF0\x8F\xBF\xBF", 0},  // overlong
      {"\xF0\x90\x80\x80", 4},
      {"\xF4\x8F\xBF\xBF", 4},
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\xE2\x82", 0},  // cut off
      {"\x80", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(c.length, text::utf8CharacterAt(c.text, 0));
  }
}
