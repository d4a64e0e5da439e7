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
#include "checklib/verdict_codes.h"

namespace checklib {

// Settles the outcome and hands it to the contest protocol of the run, which
// reports it and ends the process; never returns. Reading problems reach it
// through FileScanner::reject, usage errors through the start-up.
[[noreturn]] void conclude(VerdictCode code, std::string_view comment);
// The same for a code computed as an int, such as VERDICT_PC + k: a code
// outside -128 to 127 would wrap into another verdict (VERDICT_PC + 250 into
// accepted), so it is a failure instead, as codes 3 and 4 are.
[[noreturn]] void conclude(int code, std::string_view comment);

// Partial credit k: conclude(VERDICT_PC + k) for k from PARTIAL_CREDIT_MIN
// to PARTIAL_CREDIT_MAX, the values a verdict code can hold; any other k is
// a failure, never another verdict.
inline constexpr int PARTIAL_CREDIT_MIN = -128 - VERDICT_PC;
inline constexpr int PARTIAL_CREDIT_MAX = 127 - VERDICT_PC;
[[noreturn]] void concludePartialCredit(std::int64_t k, std::string_view comment);

// The outcome conclude() settles: the verdict, its description and console
// colour, and the comment. How it is reported is the protocol's matter.
struct Outcome {
  VerdictCode code = VERDICT_OK;
  ShortString comment;
  ShortString description;
  unsigned char colour = 0;

  bool failed() const { return code == VERDICT_FAIL; }
  // Records the verdict's description and the colour it is shown in.
  void setVerdict(unsigned char verdictColour, std::string_view text);
  // Turns the outcome into a checker failure with the given comment. No
  // result file is written for it, even when one was named.
  void abortCheck(std::string_view text);
};

// The failure beep: 100 Hz, held for 30 delay units (about 7.4 ms).
inline constexpr unsigned FAILURE_BEEP_DIVISOR = 1193181 / 100;
inline constexpr unsigned FAILURE_BEEP_DELAY_UNITS = 30;

}  // namespace checklib
