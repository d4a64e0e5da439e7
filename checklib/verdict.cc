#include "checklib/verdict.h"

#include <cstdlib>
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
  resultFilePath.clear();
  code = VERDICT_FAIL;
  comment = text;
  setVerdict(pcscreen::COLOUR_LIGHT_RED, "ОШИБКА"_cp866);
}

void conclude(VerdictCode code, std::string_view comment) {
  Outcome outcome;
  outcome.code = code;
  outcome.comment = comment;
  switch (code) {
    case VERDICT_OK:
      if (outputScanner.atEndAfterBlanks()) {
        outcome.setVerdict(pcscreen::COLOUR_LIGHT_GREEN, "ok");
      } else {
        outcome.setVerdict(pcscreen::COLOUR_LIGHT_CYAN, "PE Неверный формат вывода"_cp866);
        outcome.code = VERDICT_PE;
        outcome.comment = "Лишняя информация в выходном файле"_cp866;
      }
      break;
    case VERDICT_WA:
      outcome.setVerdict(pcscreen::COLOUR_LIGHT_RED, "WA Неверный ответ"_cp866);
      break;
    case VERDICT_PE:
      outcome.setVerdict(pcscreen::COLOUR_LIGHT_RED, "PE Неверный формат вывода"_cp866);
      break;
    case 3:
    case 4:
      outcome.abortCheck("Неверный код результата проверки"_cp866);
      break;
    case VERDICT_FAIL:
      outcome.abortCheck(outcome.comment);
      break;
    default: {
      const ShortString number =
          code == VERDICT_PC ? ShortString() : ShortString(std::to_string(code - 6));
      outcome.setVerdict(pcscreen::COLOUR_YELLOW, "PC" + number + " Частично верный ответ"_cp866);
      break;
    }
  }
  activeProtocol().deliver(outcome);
  std::abort();  // unreachable: a virtual call loses the attribute
}

}  // namespace checklib
