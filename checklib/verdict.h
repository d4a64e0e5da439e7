// Verdict codes and the outcome report of a checker.
//
// Every run of a checker ends in exactly one call of conclude(), which turns a
// verdict code and a comment into the whole visible outcome: a coloured line
// on the console, or three lines in the result file when the contest system
// named one, and the exit status. An accepted answer is granted only when
// nothing but blanks is left in the contestant's output.
#pragma once

#include <cstdint>
#include <string_view>

#include "checklib/short_string.h"

namespace checklib {

using VerdictCode = std::int8_t;

inline constexpr VerdictCode VERDICT_OK = 0;
inline constexpr VerdictCode VERDICT_WA = 1;
inline constexpr VerdictCode VERDICT_PE = 2;
inline constexpr VerdictCode VERDICT_FAIL = 5;
// VERDICT_PC + k is partial credit k; every code from 6 up, and every
// negative code, is partial credit. Codes 3 and 4 are not valid.
inline constexpr VerdictCode VERDICT_PC = 6;

// Reports the outcome and ends the process; never returns. Reading problems
// reach it through FileScanner::reject, usage errors through the start-up.
[[noreturn]] void conclude(VerdictCode code, std::string_view comment);

// The values conclude() works on, and its inner steps.
struct Outcome {
  VerdictCode code = VERDICT_OK;
  ShortString comment;
  // The text most recently shown: the result file's description.
  ShortString description;

  // Records text as the description and, when no result file is named,
  // shows it on the console in the given colour, with no line end.
  void showVerdict(unsigned char colour, std::string_view text);
  // Turns the outcome into a checker failure with the given comment: no
  // result file, "ОШИБКА" on the console, then the failure beep.
  void abortCheck(std::string_view text);
};

// The failure beep: 100 Hz, held for 30 delay units (about 7.4 ms).
inline constexpr unsigned FAILURE_BEEP_DIVISOR = 1193181 / 100;
inline constexpr unsigned FAILURE_BEEP_DELAY_UNITS = 30;

}  // namespace checklib
