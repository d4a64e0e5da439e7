// The checker's own texts, in code page 866, as the end-to-end tests expect
// them in its reports; written out here once rather than taken from the
// library, so that a changed text fails the tests.
#pragma once

#include <string>

#include "pcscreen/cp866.h"

namespace testing_support {

using pcscreen::literals::operator""_cp866;

inline const std::string OK = "ok";
inline const std::string WA(("WA Неверный ответ"_cp866));
inline const std::string PE(("PE Неверный формат вывода"_cp866));
inline const std::string FAILURE(("ОШИБКА"_cp866));
inline const std::string TOO_LARGE(("Слишком большое число (ожидалось Integer)"_cp866));
inline const std::string UNEXPECTED_END(("Неожиданный конец файла, ожидалось целое число"_cp866));
inline const std::string EXTRA(("Лишняя информация в выходном файле"_cp866));

// The comment for a token that is not an integer.
inline std::string notAnInteger(const std::string& token) {
  return std::string("Вместо \""_cp866) + token + std::string("\" ожидалось целое число"_cp866);
}

}  // namespace testing_support
