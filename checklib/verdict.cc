#include "checklib/verdict.h"

#include <string>

#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/result_file.h"
#include "checklib/start_up.h"
#include "platform/cp866.h"

namespace checklib {

using platform::literals::operator""_cp866;

void Outcome::showVerdict(unsigned char colour, std::string_view text) {
  description = text;
  if (!resultFileName.empty()) return;
  console().setColour(colour);
  console().write(description);
}

void Outcome::abortCheck(std::string_view text) {
  // A failure always reaches the screen, never a result file.
  resultFileName.clear();
  resultFilePath.clear();
  code = VERDICT_FAIL;
  comment = text;
  showVerdict(platform::COLOUR_LIGHT_RED, "ОШИБКА"_cp866);
  services().speaker.tone(FAILURE_BEEP_DIVISOR, FAILURE_BEEP_DELAY_UNITS);
}

namespace {

// One test after the close covers creating, writing and closing. A file
// whose writing failed is emptied: a partial file could read as a verdict
// (its first line alone may say accepted), and the contest system must see
// none.
bool writeResultFile(const Outcome& outcome) {
  platform::IoError error;
  auto file = services().files.create(resultFilePath, error);
  if (!file) return false;
  const bool written =
      file->write(formatResultFile(outcome.code, outcome.description, outcome.comment));
  if (file->close() && written) return true;
  file.reset();
  if (auto emptied = services().files.create(resultFilePath, error)) emptied->close();
  return false;
}

}  // namespace

void conclude(VerdictCode code, std::string_view comment) {
  Outcome outcome;
  outcome.code = code;
  outcome.comment = comment;

  switch (code) {
    case VERDICT_OK:
      if (outputScanner.atEndAfterBlanks()) {
        outcome.showVerdict(platform::COLOUR_LIGHT_GREEN, "ok");
      } else {
        outcome.showVerdict(platform::COLOUR_LIGHT_CYAN, "PE Неверный формат вывода"_cp866);
        outcome.code = VERDICT_PE;
        outcome.comment = "Лишняя информация в выходном файле"_cp866;
      }
      break;
    case VERDICT_WA:
      outcome.showVerdict(platform::COLOUR_LIGHT_RED, "WA Неверный ответ"_cp866);
      break;
    case VERDICT_PE:
      outcome.showVerdict(platform::COLOUR_LIGHT_RED, "PE Неверный формат вывода"_cp866);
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
      outcome.showVerdict(platform::COLOUR_YELLOW, "PC" + number + " Частично верный ответ"_cp866);
      break;
    }
  }

  if (!resultFileName.empty() && !writeResultFile(outcome)) {
    const ShortString name = resultFileName;
    outcome.abortCheck("Невозможно создать файл с результатом проверки "_cp866 + name);
  }

  if (resultFileName.empty()) {
    outcome.showVerdict(platform::COLOUR_LIGHT_GREY, " " + outcome.comment + " \r\n");
  }

  // After a failure the files are left as they are.
  if (outcome.code == VERDICT_FAIL) endProcess(VERDICT_FAIL);

  inputScanner.close();
  outputScanner.close();
  answerScanner.close();
  endProcess(resultFileName.empty() ? static_cast<std::uint8_t>(outcome.code) : 0);
}

}  // namespace checklib
