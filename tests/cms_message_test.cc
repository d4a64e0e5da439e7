// The verdict line under CMS: the native line through the CP866 glyphs, with
// every byte whose glyph CMS refuses or misreads, and NUL, whose glyph is a
// space, written as an escape.
#include "checklib/cms_message.h"

#include <gtest/gtest.h>

#include <string>

#include "pcscreen/cp866.h"
#include "tests/support/checker_texts.h"

using checklib::cmsMessageLine;
using pcscreen::cp866ToUtf8Line;
using pcscreen::literals::operator""_cp866;
using namespace testing_support;

namespace {

// The code points of a UTF-8 string, or none at all for a malformed one.
std::u32string decodeUtf8(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if ((lead & 0xC0) == 0x80 || i + length > text.size()) return U"";
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return U"";
      c = (c << 6) | (next & 0x3F);
    }
    out += c;
    i += length;
  }
  return out;
}

// What current CMS rejects, and what CMS 1.5 reads as a format directive.
bool cmsRefuses(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0xBF) || c == U'%';
}

TEST(CmsMessageTest, TheLineIsTheNativeOneWithTheRefusedBytesEscaped) {
  const struct {
    const char* what;
    std::string description;
    std::string comment;
    std::string line;
  } cases[] = {
      {"accepted", OK, "", "ok"},
      {"wrong answer", WA, "", "WA Неверный ответ"},
      {"no-break space (CP866 FF) in the token", PE, notAnInteger("7\xFF"),
       "PE Неверный формат вывода Вместо \"7‹FF›\" ожидалось целое число"},
      {"'%', which CMS 1.5 would format", PE, notAnInteger("50%"),
       "PE Неверный формат вывода Вместо \"50‹25›\" ожидалось целое число"},
      {"a format directive", PE, notAnInteger("%s%d%%"),
       "PE Неверный формат вывода Вместо \"‹25›s‹25›d‹25›‹25›\" ожидалось целое число"},
      {"pilcrow and section (14, 15)", PE, notAnInteger("\x14\x15"),
       "PE Неверный формат вывода Вместо \"‹14›‹15›\" ожидалось целое число"},
      {"degree, middle dot, currency sign (F8, FA, FD)", PE, notAnInteger("\xF8\xFA\xFD"),
       "PE Неверный формат вывода Вместо \"‹F8›‹FA›‹FD›\" ожидалось целое число"},
      {"their neighbours keep their glyphs", PE, notAnInteger("\x13\x16\xF7\xF9\xFB\xFC\xFE"),
       "PE Неверный формат вывода Вместо \"‼▬ў∙√№■\" ожидалось целое число"},
      {"control bytes keep their glyphs", PE, notAnInteger(std::string("\x01\x07\x1B[2J\x7F", 7)),
       "PE Неверный формат вывода Вместо \"☺•←[2J⌂\" ожидалось целое число"},
      {"NUL, whose glyph is a space, shows as its code", PE,
       notAnInteger(std::string("7\0"
                                "8",
                                3)),
       "PE Неверный формат вывода Вместо \"7‹00›8\" ожидалось целое число"},
      {"the usage failure's CR LF and a TAB become spaces", FAILURE,
       std::string("Тестирующая программа:"_cp866) + "\n\rchecker-cms\t<input>",
       "ОШИБКА Тестирующая программа:  checker-cms <input>"},
      {"a program name with '%' in the usage failure", FAILURE,
       std::string("Тестирующая программа:"_cp866) + "\n\r/tmp/100%/checker-cms",
       "ОШИБКА Тестирующая программа:  /tmp/100‹25›/checker-cms"},
      {"the description is escaped too", "PC%", "", "PC‹25›"},
      {"an escape at either end", PE,
       "\xFF"
       "7"
       "\xFF",
       "PE Неверный формат вывода ‹FF›7‹FF›"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.line, cmsMessageLine(c.description, c.comment));
  }
}

// Every byte, alone and in a token: CMS takes the line, and it differs from
// the native line only where a byte was escaped.
TEST(CmsMessageTest, NoByteGivesALineCmsRefuses) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const std::string byte(1, static_cast<char>(b));
    const std::string line = cmsMessageLine(PE, notAnInteger("7" + byte));
    const std::u32string characters = decodeUtf8(line);
    ASSERT_FALSE(characters.empty()) << "not UTF-8: " << line;
    for (char32_t c : characters)
      EXPECT_FALSE(cmsRefuses(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    const char32_t glyph = pcscreen::CP866_GLYPHS[b];
    const std::string native =
        cp866ToUtf8Line(PE) + " " + cp866ToUtf8Line(notAnInteger("7" + byte));
    if (cmsRefuses(glyph) || b == 0) {
      EXPECT_NE(native, line);
      EXPECT_NE(std::string::npos, line.find("\"7‹")) << line;
    } else {
      EXPECT_EQ(native, line);
    }
  }
}

TEST(CmsMessageTest, OnlyTheSevenRefusedGlyphsAndNulAreEscaped) {
  std::string escaped;
  for (int b = 0; b < 256; ++b) {
    if (cmsMessageLine(std::string(1, static_cast<char>(b)), "").find("‹") != std::string::npos)
      escaped += static_cast<char>(b);
  }
  EXPECT_EQ(std::string("\0\x14\x15%\xF8\xFA\xFD\xFF", 8), escaped);
}

// An escape cannot be mistaken for what the contestant wrote: no byte's
// glyph is one of its marks.
TEST(CmsMessageTest, TheEscapeMarksAreNoGlyph) {
  for (char32_t glyph : pcscreen::CP866_GLYPHS) {
    EXPECT_NE(0x2039u, static_cast<unsigned>(glyph));  // ‹
    EXPECT_NE(0x203Au, static_cast<unsigned>(glyph));  // ›
  }
}

}  // namespace
