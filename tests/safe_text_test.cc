// Untrusted bytes made safe text, in each of the ways the kit shows them.
#include "text/safe_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using text::Replacement;

struct SafeCase {
  std::string bytes;
  std::string question, blank, hex;
};

void PrintTo(const SafeCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.bytes);
}

class SafeText : public testing::TestWithParam<SafeCase> {};

// Whole characters pass as they are in every mode; a control byte, each byte
// of a C1 control and each broken byte are replaced as the mode says.
TEST_P(SafeText, ReplacesWhatIsNoWholeHarmlessCharacter) {
  const SafeCase& c = GetParam();
  EXPECT_EQ(c.question, text::safeText(c.bytes, Replacement::question));
  EXPECT_EQ(c.blank, text::safeText(c.bytes, Replacement::blank));
  EXPECT_EQ(c.hex, text::safeText(c.bytes, Replacement::hex));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, SafeText,
    testing::Values(SafeCase{"plain <&> text", "plain <&> text", "plain <&> text",
                             "plain <&> text"},
                    SafeCase{"a\tb\nc\rd", "a?b?c?d", "a b c d", "a\\tb\\nc\\rd"},
                    SafeCase{"\x1b[31mred\x7f", "?[31mred?", " [31mred ", "\\x1b[31mred\\x7f"},
                    SafeCase{"\xC2\x9B"
                             "2J",
                             "??2J", "??2J", "\\xc2\\x9b2J"},  // a C1 control
                    SafeCase{"\xD0\xAF\xE2\x82", "\xD0\xAF??", "\xD0\xAF??", "\xD0\xAF\\xe2\\x82"},
                    SafeCase{"\xF0\x9F\x98\x80\xFF", "\xF0\x9F\x98\x80?", "\xF0\x9F\x98\x80?",
                             "\xF0\x9F\x98\x80\\xff"},
                    SafeCase{"", "", "", ""}));

TEST(SafeTextPieces, TellEachStepAndItsBytes) {
  const std::string bytes = "a\x01\xE2\x82\xAC\x80";
  const text::Piece a = text::pieceAt(bytes, 0);
  EXPECT_EQ(text::Piece::Kind::character, a.kind);
  EXPECT_EQ("a", a.bytes);
  EXPECT_EQ(text::Piece::Kind::control, text::pieceAt(bytes, 1).kind);
  const text::Piece euro = text::pieceAt(bytes, 2);
  EXPECT_EQ(text::Piece::Kind::character, euro.kind);
  EXPECT_EQ("\xE2\x82\xAC", euro.bytes);
  const text::Piece broken = text::pieceAt(bytes, 5);
  EXPECT_EQ(text::Piece::Kind::broken, broken.kind);
  EXPECT_EQ(1u, broken.bytes.size());
}

}  // namespace
