// The scanner's integer readers: a token in the syntax of parseInteger, and
// the 16-bit range of the problem's answers. Their messages become a
// presentation error in the contestant's output and a failure naming the
// file elsewhere, through reject().
#include "checklib/file_scanner.h"
#include "checklib/parse_integer.h"
#include "pcscreen/cp866.h"

namespace checklib {

using pcscreen::literals::operator""_cp866;

std::int32_t FileScanner::readLongInteger() {
  skipChars(BLANKS);
  if (atEnd()) reject(VERDICT_PE, "Неожиданный конец файла, ожидалось целое число"_cp866);
  const ShortString token = readToken(CharSet{}, BLANKS);
  const ParsedInteger parsed = parseInteger(token);
  if (!parsed.valid) {
    reject(VERDICT_PE,
           ShortString("Вместо \""_cp866) + token + "\" " + "ожидалось целое число"_cp866);
  }
  return parsed.value;
}

std::int16_t FileScanner::readInteger() {
  const std::int32_t value = readLongInteger();
  if (value < -32768 || value > 32767) {
    reject(VERDICT_PE, "Слишком большое число (ожидалось Integer)"_cp866);
  }
  return static_cast<std::int16_t>(value);
}

}  // namespace checklib
