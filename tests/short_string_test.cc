/*
 * Checks the string type's limit of 255 characters through construction, assignment, joining and
 * appending: what goes past it is dropped silently from the end, and bytes such as NUL count as
 * ordinary characters.
 */
#include "checklib/short_string.h"

#include <gtest/gtest.h>

#include <string>

using checklib::ShortString;

TEST(ShortString, AssignmentKeepsTheFirst255Characters) {
  const std::string long300(300, 'x');
  ShortString s(long300);
  EXPECT_EQ(255u, s.size());
  s = "abc";
  EXPECT_EQ("abc", s.view());
}

TEST(ShortString, ConcatenationKeepsTheFirst255Characters) {
  const ShortString a(std::string(200, 'a'));
  const ShortString b(std::string(100, 'b'));
  const ShortString joined = a + b;
  EXPECT_EQ(std::string(200, 'a') + std::string(55, 'b'), joined.view());
  EXPECT_EQ(joined.view(), (joined + "more" + 'c').view());
  // Here b holds 100 characters, so the sum is 101.
  EXPECT_EQ("x" + std::string(254, 'b').substr(0, 99) + "b", ("x" + b).view());
  ShortString grown;
  for (int i = 0; i < 300; ++i) grown += 'z';
  EXPECT_EQ(std::string(255, 'z'), grown.view());
}

TEST(ShortString, HoldsAnyByte) {
  // The explicit length keeps the NUL from ending the literal after one character.
  const ShortString s(std::string("a\0\x1a\xff", 4));
  EXPECT_EQ(4u, s.size());
  EXPECT_EQ('\0', s[1]);
  EXPECT_EQ('\xff', s[3]);
}
