// The two facts the checker and the judge share: the verdict table, and the
// result file's format, written and read back.
#include <gtest/gtest.h>

#include "checklib/result_file.h"
#include "checklib/verdict_codes.h"

using namespace checklib;

TEST(VerdictCodes, OneTableForEveryCode) {
  // From 6 up, and below 0, the label's number is the code less 6: 127 gives PC121 and -1 gives
  // PC-7. Code 6 itself gives a bare PC, without a zero.
  const struct {
    int code;
    VerdictKind kind;
    const char* label;
  } cases[] = {
      {0, VerdictKind::accepted, "ok"},
      {1, VerdictKind::wrongAnswer, "WA"},
      {2, VerdictKind::presentationError, "PE"},
      {3, VerdictKind::failure, "FAIL"},
      {4, VerdictKind::failure, "FAIL"},
      {5, VerdictKind::failure, "FAIL"},
      {6, VerdictKind::partialCredit, "PC"},
      {7, VerdictKind::partialCredit, "PC1"},
      {127, VerdictKind::partialCredit, "PC121"},
      {-1, VerdictKind::partialCredit, "PC-7"},
      {-128, VerdictKind::partialCredit, "PC-134"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.kind, kindOfVerdict(c.code)) << c.code;
    EXPECT_EQ(c.label, verdictLabel(c.code)) << c.code;
  }
  // INT32_MIN less 6 is -2147483654, which no 32-bit integer holds, so the subtraction has to be
  // done in a wider type.
  EXPECT_EQ("PC-2147483654", verdictLabel(INT32_MIN));  // no overflow
}

TEST(ResultFile, WhatIsWrittenReadsBackTheSame) {
  const struct {
    std::int32_t number;
    // The texts try bytes above 0x7f, trailing spaces, an empty comment and one of 255 characters;
    // all must come back byte for byte.
    std::string description, comment;
  } cases[] = {
      {0, "ok", ""},
      {2, "PE \x8d\xa5\xa2\xa5\xe0\xad\xeb\xa9", "\x8b\xa8\xe8\xad\xef\xff"},
      {-1, "PC-7 x", "a comment with spaces  "},
      {7, "PC1 y", std::string(255, 'c')},
  };
  for (const auto& c : cases) {
    const std::string text = formatResultFile(c.number, c.description, c.comment);
    const auto read = parseResultFile(text);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(c.number, read->number);
    EXPECT_EQ(c.description, read->description);
    EXPECT_EQ(c.comment, read->comment);
  }
  // A round trip would still pass if writer and reader changed together, so this pins the exact
  // bytes, including the space kept before an empty comment.
  EXPECT_EQ(".Result Number = 1\r\n.Result Description = WA\r\n.Check Comments = \r\n",
            formatResultFile(1, "WA", ""));
}

TEST(ResultFile, AnythingElseDoesNotParse) {
  // After the empty text, each entry departs from the format in one way: a missing line, LF alone,
  // a sign or stray character before the number, no digits, or text after the last CR LF.
  for (const char* bad : {
           "",
           ".Result Number = 0\r\n.Result Description = ok\r\n",
           ".Result Number = 0\n.Result Description = ok\n.Check Comments = \n",
           ".Result Number = $0\r\n.Result Description = ok\r\n.Check Comments = \r\n",
           ".Result Number = +0\r\n.Result Description = ok\r\n.Check Comments = \r\n",
           ".Result Number = \r\n.Result Description = ok\r\n.Check Comments = \r\n",
           ".Result Number = 0\r\n.Result Description = ok\r\n.Check Comments = \r\nmore",
       }) {
    EXPECT_FALSE(parseResultFile(bad)) << bad;
  }
}
