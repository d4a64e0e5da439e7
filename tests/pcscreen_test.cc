// The PC text screen, pure code: code page 866, the screen model and
// the two ways the text screen presents itself.
#include <gtest/gtest.h>

#include "pcscreen/cp866.h"
#include "pcscreen/screen_model.h"
#include "pcscreen/text_screen.h"
#include "tests/support/doubles.h"

using namespace pcscreen;
using testing_support::RecordingErrorStream;

TEST(Cp866, LiteralsBecomeCodePageBytes) {
  EXPECT_EQ("\x8E\x98\x88\x81\x8A\x80", "ОШИБКА"_cp866);
  // The three Cyrillic blocks of the code page and its two extra letters.
  EXPECT_EQ("\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1", "АЯапряЁё"_cp866);
  EXPECT_EQ("ok \r\n", "ok \r\n"_cp866);
  EXPECT_EQ(6u, "ОШИБКА"_cp866.size());
}

TEST(Cp866, GlyphsShowEveryByteAsACharacter) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x0A, "◙"},      {0x1B, "←"},
      {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x7E, "~"},      {0x7F, "⌂"},
      {0x80, "А"}, {0xAF, "п"}, {0xB0, "░"}, {0xDB, "█"},      {0xE0, "р"},
      {0xF0, "Ё"}, {0xFC, "№"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendGlyphUtf8(out, c.byte);
    EXPECT_EQ(c.utf8, out) << "byte " << int(c.byte);
  }
}

TEST(ScreenModel, MovesTheCursorLikeThePcScreen) {
  const struct {
    const char* bytes;
    const char* transcript;
  } cases[] = {
      {"ok  \r\n", "ok  \n"},
      {"ab\ncd", "ab\n  cd\n"},  // LF keeps the column
      {"abc\rX", "Xbc\n"},       // CR returns to the left edge
      {"abc\b\bX", "aXc\n"},     // BS moves left without erasing
      {"\b\bX", "X\n"},          // never past the left edge
      {"a\ab", "ab\n"},          // BEL does not move
      {"a\n\n\rb", "a\n\nb\n"},  // empty rows between are kept
      {"x\r\n\r\n", "x\n"},      // rows after the last written are not
      {"\x1b\x01", "←☺\n"},      // control bytes are cells
      {"", ""},
  };
  for (const auto& c : cases) {
    ScreenModel model;
    model.put(c.bytes);
    EXPECT_EQ(c.transcript, model.transcript()) << "bytes: " << c.bytes;
  }
}

TEST(ScreenModel, WritingTheLastColumnWrapsToTheNextRow) {
  ScreenModel model;
  model.put(std::string(79, 'a'));
  EXPECT_EQ(79u, model.column());
  model.put("bc");
  EXPECT_EQ(1u, model.row());
  EXPECT_EQ(1u, model.column());
  EXPECT_EQ(std::string(79, 'a') + "b\nc\n", model.transcript());
}

TEST(TextScreen, MapsThePcPaletteToTerminalColours) {
  const int expected[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(expected[c], sgrForeground(static_cast<unsigned char>(c)));
}

TEST(TextScreen, StreamsToATerminalWithoutRawControlBytes) {
  RecordingErrorStream stream(true);
  TextScreen screen(stream);
  ASSERT_TRUE(screen.streaming());
  screen.setColour(COLOUR_LIGHT_GREEN);
  screen.write("ok");
  EXPECT_EQ("\x1b[92mok", stream.text);  // sent at once, not at the end
  screen.setColour(COLOUR_LIGHT_GREY);
  screen.write(std::string("\x1b[31m\0\a\b\b\b\b\r\n", 13));
  screen.finish();
  EXPECT_EQ(
      "\x1b[92mok"
      "\x1b[37m←[31m \a\b\b\b\b\r\x1b"
      "D"
      "\x1b[39m",
      stream.text);
}

// Without colours a terminal gets every byte it would get with them, the
// colour sequences alone left out, and nothing to restore at the end.
TEST(TextScreen, StreamsTheSameBytesWithoutColoursWhenTheyAreRefused) {
  RecordingErrorStream stream(true);
  TextScreen screen(stream, false);
  ASSERT_TRUE(screen.streaming());
  screen.setColour(COLOUR_LIGHT_GREEN);
  screen.write("ok");
  screen.setColour(COLOUR_LIGHT_GREY);
  screen.write(std::string("\x1b[31m\0\a\b\b\b\b\r\n", 13));
  screen.finish();
  EXPECT_EQ(
      "ok←[31m \a\b\b\b\b\r\x1b"
      "D",
      stream.text);
}

TEST(TextScreen, SendsNothingToATerminalWhenNothingWasShown) {
  RecordingErrorStream stream(true);
  TextScreen screen(stream);
  screen.finish();
  EXPECT_EQ("", stream.text);
}

TEST(TextScreen, KeepsATerminalCursorOnThe80ColumnGrid) {
  RecordingErrorStream stream(true);
  TextScreen screen(stream);
  screen.write(std::string(80, 'x') + "\b");
  // After the wrap the cursor is at the left edge, so BS sends nothing.
  EXPECT_EQ(std::string(80, 'x') +
                "\r\x1b"
                "D",
            stream.text);
}

TEST(TextScreen, WritesATranscriptWhenNotATerminal) {
  RecordingErrorStream stream(false);
  TextScreen screen(stream);
  EXPECT_FALSE(screen.streaming());
  screen.setColour(COLOUR_LIGHT_RED);
  screen.write("ОШИБКА"_cp866);
  screen.setColour(COLOUR_LIGHT_GREY);
  screen.write(" x \r\n");
  EXPECT_EQ("", stream.text);
  screen.finish();
  EXPECT_EQ("ОШИБКА x \n", stream.text);
}
