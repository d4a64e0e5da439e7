/*
 * Maps a number to a kind of verdict and builds the label from that kind, so label and kind agree
 * on which codes are partial credit.
 */
#include "checklib/verdict_codes.h"

namespace checklib {

VerdictKind kindOfVerdict(std::int64_t code) {
  switch (code) {
    case VERDICT_OK:
      return VerdictKind::accepted;
    case VERDICT_WA:
      return VerdictKind::wrongAnswer;
    case VERDICT_PE:
      return VerdictKind::presentationError;
    case VERDICT_NONE:
    case VERDICT_NONE_ALT:
    case VERDICT_FAIL:
      return VerdictKind::failure;
    default:
      return VerdictKind::partialCredit;
  }
}

std::int64_t partialCreditOf(std::int64_t code) {
  return code - VERDICT_PC;
}

std::string verdictLabel(std::int64_t code) {
  switch (kindOfVerdict(code)) {
    case VerdictKind::accepted:
      return "ok";
    case VerdictKind::wrongAnswer:
      return "WA";
    case VerdictKind::presentationError:
      return "PE";
    case VerdictKind::failure:
      return "FAIL";
    case VerdictKind::partialCredit:
      break;
  }
  // Partial credit alone gets this far, the other kinds having returned: code 6 gives PC, 9 gives
  // PC3 and -1 gives PC-7.
  const std::int64_t k = partialCreditOf(code);
  return k == 0 ? "PC" : "PC" + std::to_string(k);
}

}  // namespace checklib
