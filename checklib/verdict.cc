/*
 * Turns a code and a comment into a complete Outcome and hands it to the active protocol. The
 * entry points taking plain numbers check the range and narrow to a VerdictCode; the last
 * conclude() picks text and colour by the kind of code. Control does not come back, since
 * deliver() ends the process, so the range checks need no else.
 */
#include "checklib/verdict.h"

#include <cstdint>
#include <string>

#include "checklib/file_scanner.h"
#include "checklib/protocol.h"
#include "checklib/start_up.h"
#include "pcscreen/cp866.h"
#include "pcscreen/text_screen.h"

namespace checklib {

using pcscreen::literals::operator""_cp866;

void Outcome::setVerdict(unsigned char verdictColour, std::string_view text) {
  colour = verdictColour;
  description = text;
}

void Outcome::abortCheck(std::string_view text) {
  // A failure always reaches the screen, never a result file.
  resultFileName.clear();
  code = VERDICT_FAIL;
  // conclude() passes the outcome's own comment here, so text may be a view of the string being
  // assigned.
  comment = text;
  setVerdict(pcscreen::COLOUR_LIGHT_RED, "ОШИБКА"_cp866);
}

void conclude(int code, std::string_view comment) {
  if (code < INT8_MIN || code > INT8_MAX) conclude(VERDICT_NONE, comment);
  conclude(static_cast<VerdictCode>(code), comment);
}

void concludePartialCredit(std::int64_t k, std::string_view comment) {
  // k is checked before the addition, so a huge 64-bit value cannot overflow the sum.
  if (k < PARTIAL_CREDIT_MIN || k > PARTIAL_CREDIT_MAX) conclude(VERDICT_NONE, comment);
  conclude(static_cast<VerdictCode>(VERDICT_PC + k), comment);
}

void conclude(VerdictCode code, std::string_view comment) {
  Outcome outcome;
  outcome.code = code;
  outcome.comment = comment;
  switch (kindOfVerdict(code)) {
    case VerdictKind::accepted:
      // Acceptance holds only if nothing but blanks remains in the output; this call consumes
      // those blanks. Otherwise the code becomes VERDICT_PE and the caller's comment is replaced.
      if (outputScanner.atEndAfterBlanks()) {
        outcome.setVerdict(pcscreen::COLOUR_LIGHT_GREEN, "ok");
      } else {
        outcome.setVerdict(pcscreen::COLOUR_LIGHT_CYAN, "PE Неверный формат вывода"_cp866);
        outcome.code = VERDICT_PE;
        outcome.comment = "Лишняя информация в выходном файле"_cp866;
      }
      break;
    case VerdictKind::wrongAnswer:
      outcome.setVerdict(pcscreen::COLOUR_LIGHT_RED, "WA Неверный ответ"_cp866);
      break;
    case VerdictKind::presentationError:
      outcome.setVerdict(pcscreen::COLOUR_LIGHT_RED, "PE Неверный формат вывода"_cp866);
      break;
    case VerdictKind::failure:
      // 3 and 4 are no verdict: the caller's comment gives way to saying so.
      if (code == VERDICT_FAIL) {
        outcome.abortCheck(outcome.comment);
      } else {
        outcome.abortCheck("Неверный код результата проверки"_cp866);
      }
      break;
    case VerdictKind::partialCredit: {
      const std::int64_t k = partialCreditOf(code);
      // Zero credit shows a bare "PC", while a k of 5 shows "PC5".
      const ShortString number = k == 0 ? ShortString() : ShortString(std::to_string(k));
      outcome.setVerdict(pcscreen::COLOUR_YELLOW, "PC" + number + " Частично верный ответ"_cp866);
      break;
    }
  }
  // Passed as a modifiable reference because deliver() may still turn the outcome into a failure.
  deliver(activeProtocol(), outcome);
}

}  // namespace checklib
