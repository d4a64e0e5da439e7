/*
 * Runs one table of tokens through parseInteger and compares both the validity flag and the value.
 * The table covers decimal and $-prefixed hexadecimal, signs, leading spaces and zeros, the 32-bit
 * limits and stray bytes.
 */
#include "checklib/parse_integer.h"

#include <gtest/gtest.h>

#include <string>

using checklib::parseInteger;

TEST(ParseInteger, AcceptsExactlyItsSyntax) {
  // Hexadecimal digits give a 32-bit pattern and the sign applies afterwards: $FFFFFFFF is -1, so
  // -$FFFFFFFF is 1. The lowest value is written as a subtraction because 2147483648 does not fit
  // in an int. The token with a NUL is built with its length, or it would end at "5" and be valid.
  const struct {
    std::string token;
    bool valid;
    std::int32_t value;
  } cases[] = {
      {"0", true, 0},
      {"17", true, 17},
      {"   17", true, 17},  // leading spaces only
      {"+0012", true, 12},
      {"-0", true, 0},
      {"+0", true, 0},
      {"0000", true, 0},
      {"-17", true, -17},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"000000000002147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"$7B", true, 123},
      {"$7b", true, 123},
      {"$ffffffff", true, -1},
      {"$80000000", true, -2147483647 - 1},
      {"-$FFFFFFFF", true, 1},
      {"-$10", true, -16},
      {"+$10", true, 16},
      {"$FFFF8000", true, -32768},
      {"$12345678", true, 0x12345678},
      {"$123456789", false, 0},                 // nine significant digits
      {"$0000000012345678", true, 0x12345678},  // leading zeros beyond eight
      {"$000000000", true, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"--5", false, 0},
      {"+-5", false, 0},
      {"$-5", false, 0},
      {"$+5", false, 0},
      {"12a", false, 0},
      {"abc", false, 0},
      {"1.0", false, 0},
      {"0x10", false, 0},
      {"1e3", false, 0},
      {"$G", false, 0},
      {"17 ", false, 0},  // a trailing space
      {"- 5", false, 0},
      {"\t5", false, 0},
      {std::string("5\0", 2), false, 0},
      {"5\x1a", false, 0},
      {"\x80"
       "5",
       false, 0},
      {"5\xff", false, 0},
      {std::string(255, '0'), true, 0},
      {std::string(255, '9'), false, 0},
  };
  for (const auto& c : cases) {
    const auto parsed = parseInteger(c.token);
    EXPECT_EQ(c.valid, parsed.valid) << '"' << c.token << '"';
    // The value is checked for refused tokens too: it must be 0, not a partial result such as 12
    // from "12a".
    EXPECT_EQ(c.value, parsed.value) << '"' << c.token << '"';
  }
}
