// parseInteger: the integer syntax of both programs, on its own so that the
// test generator can link it without the rest of the library.
//
//   [spaces] [+|-] ( digits | $ hexdigits )
//
// Decimal values must lie in -2147483648..2147483647. Hexadecimal takes at
// most 8 significant digits (leading zeros are free) as a 32-bit two's-
// complement pattern, negated modulo 2^32 after a '-', with no range check:
// $FFFFFFFF is -1, -$FFFFFFFF is 1. Nothing may follow the digits.
#pragma once

#include <cstdint>
#include <string_view>

namespace checklib {

struct ParsedInteger {
  std::int32_t value = 0;  // 0 when not valid
  bool valid = false;
};

ParsedInteger parseInteger(std::string_view token);

}  // namespace checklib
