// The kit's own protocol:
//   checker <input file> <output file> <answer file> [<result file>]
// Without a result file the report is one line on the console: the
// description in its verdict colour, then a space, the comment, a space and
// a line end in light grey, a beep between the two for a failure; the exit
// status is the verdict code. With one, nothing is shown, the file gets three
// lines and the exit status is 0. A failure never writes a result file.
#include <string>

#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/protocol.h"
#include "checklib/result_file.h"
#include "checklib/start_up.h"
#include "pcscreen/cp866.h"
#include "pcscreen/text_screen.h"

namespace checklib {

using pcscreen::literals::operator""_cp866;

namespace {

// Shows text on the console in the colour, with no line end.
void showVerdict(unsigned char colour, std::string_view text) {
  console().setColour(colour);
  console().write(text);
}

// One test after the close covers creating, writing and closing. A file
// whose writing failed is emptied: a partial file could read as a verdict
// (its first line alone may say accepted), and the contest system must see
// none.
bool writeResultFile(const Outcome& outcome) {
  platform::IoError error;
  auto file = services().files.create(resultFileName.path(), error);
  if (!file) return false;
  const bool written =
      file->write(formatResultFile(outcome.code, outcome.description, outcome.comment));
  if (file->close() && written) return true;
  file.reset();
  if (auto emptied = services().files.create(resultFileName.path(), error)) emptied->close();
  return false;
}

class NativeProtocol final : public ContestProtocol {
 public:
  void startUp(int argc, const char* const* argv) override {
    const int arguments = argc - 1;
    if (arguments != 3 && arguments != 4) {
      concludeWithUsage(argv, argc, " <input file> <output file> <answer file> [<result file>]");
    }
    resultFileName.set(arguments == 4 ? argv[4] : "");
    inputScanner.open(argv[1], ROLE_INPUT);
    outputScanner.open(argv[2], ROLE_OUTPUT);
    answerScanner.open(argv[3], ROLE_ANSWER);
  }

  void deliver(Outcome& outcome) override {
    if (outcome.failed()) fail(outcome);
    if (!resultFileName.empty()) {
      if (!writeResultFile(outcome)) {
        const ShortString name = resultFileName.shown();
        outcome.abortCheck("Невозможно создать файл с результатом проверки "_cp866 + name);
        fail(outcome);
      }
      closeScanners();
      endProcess(0);
    }
    showVerdict(outcome.colour, outcome.description);
    showComment(outcome);
    closeScanners();
    endProcess(static_cast<std::uint8_t>(outcome.code));
  }

 private:
  // After a failure the files are left as they are.
  [[noreturn]] static void fail(const Outcome& outcome) {
    showVerdict(outcome.colour, outcome.description);
    services().speaker.tone(FAILURE_BEEP_DIVISOR, FAILURE_BEEP_DELAY_UNITS);
    showComment(outcome);
    endProcess(VERDICT_FAIL);
  }
  static void showComment(const Outcome& outcome) {
    showVerdict(pcscreen::COLOUR_LIGHT_GREY, " " + outcome.comment + " \r\n");
  }
};

}  // namespace

ContestProtocol& nativeProtocol() {
  static NativeProtocol protocol;
  return protocol;
}

}  // namespace checklib
