// A setter's UTF-8 text turned into the library's code page: what CP866
// holds as its byte, anything else as '?', and the same bytes as the
// compile-time literal gives.
#include "checklib/cp866_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pcscreen/cp866.h"

using checklib::cp866FromUtf8;
using pcscreen::literals::operator""_cp866;

namespace {

struct Utf8Case {
  std::string what;
  std::string utf8;
  std::string cp866;
};

// The case by its name in a test's name, not as the bytes of its object.
void PrintTo(const Utf8Case& c, std::ostream* out) {
  *out << c.what;
}

class Cp866FromUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Cp866FromUtf8, GivesTheCodePagesBytesOrAQuestionMark) {
  EXPECT_EQ(GetParam().cp866, std::string(cp866FromUtf8(GetParam().utf8).view()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp866FromUtf8,
    ::testing::ValuesIn(std::vector<Utf8Case>{
        {"ascii", "Wrong: 7, not 8", "Wrong: 7, not 8"},
        {"cyrillic", "Ответ неверный: ёЁ", std::string("Ответ неверный: ёЁ"_cp866)},
        {"box drawing and a no-break space", "╔═╗\u00a0", "\xC9\xCD\xBB\xFF"},
        {"outside the code page", "€ α 😀", "? ? ?"},
        {"a C1 control", "a\u0085b", "a?b"},
        {"broken UTF-8", "a\xC3 \xE2\x82 \xFF", "a? ?? ?"},
        {"an overlong form", "\xC0\xAF", "??"},
        {"a glyph of a control byte stays out", "☺", "?"},
        {"controls pass as ASCII", std::string("\t\0x", 3), std::string("\t\0x", 3)},
        {"empty", "", ""},
    }),
    [](const ::testing::TestParamInfo<Utf8Case>& param) {
      std::string name;
      for (char c : param.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(Cp866FromUtf8Limits, KeepsTheFirst255Characters) {
  std::string long300;
  for (int i = 0; i < 300; ++i) long300 += "ж";
  EXPECT_EQ(std::string(255, '\xA6'), std::string(cp866FromUtf8(long300).view()));
}

}  // namespace
