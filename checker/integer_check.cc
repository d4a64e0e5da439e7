/*
 * Reads through the global scanners, which start-up must have opened, and hands conclude() a
 * verdict with an empty comment.
 */
#include "checker/integer_check.h"

#include <cstdint>

#include "checklib/file_scanner.h"
#include "checklib/verdict.h"

namespace checker {

void checkIntegerAnswer() {
  const std::int16_t contestant = checklib::outputScanner.readInteger();
  const std::int16_t jury = checklib::answerScanner.readInteger();
  checklib::conclude(contestant == jury ? checklib::VERDICT_OK : checklib::VERDICT_WA, "");
}

}  // namespace checker
