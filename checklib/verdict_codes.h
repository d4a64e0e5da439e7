// The verdict codes of a checker and what each means: one table, used by
// the checker that reports a verdict and by the judge that reads one back.
//
//   0 accepted, 1 wrong answer, 2 presentation error, 5 the check failed;
//   3 and 4 are no verdict and count as a failed check; 6 and above, and
//   every negative code, are partial credit k = code - 6.
#pragma once

#include <cstdint>
#include <string>

namespace checklib {

using VerdictCode = std::int8_t;

inline constexpr VerdictCode VERDICT_OK = 0;
inline constexpr VerdictCode VERDICT_WA = 1;
inline constexpr VerdictCode VERDICT_PE = 2;
inline constexpr VerdictCode VERDICT_FAIL = 5;
// No verdict, either of them: a failed check. The library concludes with the
// first when a checker's code cannot be a verdict code at all.
inline constexpr VerdictCode VERDICT_NONE = 3;
inline constexpr VerdictCode VERDICT_NONE_ALT = 4;
// VERDICT_PC + k is partial credit k.
inline constexpr VerdictCode VERDICT_PC = 6;

enum class VerdictKind { accepted, wrongAnswer, presentationError, failure, partialCredit };

// What a code means. The code is taken as the number it stands for, so a
// result file's -1 and a checker's 255 agree only through VerdictCode.
VerdictKind kindOfVerdict(std::int64_t code);

// The k of partial credit k: code - 6.
std::int64_t partialCreditOf(std::int64_t code);

// The short label: ok, WA, PE, FAIL, or PC followed by k (nothing for 0).
std::string verdictLabel(std::int64_t code);

}  // namespace checklib
