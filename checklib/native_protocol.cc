// The kit's own protocol:
//   checker <input file> <output file> <answer file> [<result file>]
// Without a result file the report is one line on the console: the
// description in its verdict colour, then a space, the comment, a space and
// a line end in light grey, a beep between the two for a failure; the exit
// status is the verdict code. With one, nothing is shown, the file gets three
// lines and the exit status is 0. A failure never writes a result file.
#include <cstdint>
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

void showComment(const Outcome& outcome) {
  showVerdict(pcscreen::COLOUR_LIGHT_GREY, " " + outcome.comment + " \r\n");
}

// A file that could not be written whole (created, written or closed) is
// emptied: a partial file could read as a verdict (its first line alone may
// say accepted), and the contest system must see none.
bool writeResultFile(const Outcome& outcome) {
  if (writeWholeFile(resultFileName.path(),
                     formatResultFile(outcome.code, outcome.description, outcome.comment))) {
    return true;
  }
  platform::IoError error;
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

  std::vector<std::string> filesReportedTo() const override {
    if (resultFileName.empty()) return {};
    return {resultFileName.path()};
  }

  bool report(const Outcome& outcome) override {
    if (!resultFileName.empty()) return writeResultFile(outcome);
    showVerdict(outcome.colour, outcome.description);
    showComment(outcome);
    return true;
  }

  ShortString refusalComment() const override {
    return "Невозможно создать файл с результатом проверки "_cp866 + resultFileName.shown();
  }

  void reportFailure(const Outcome& outcome) override {
    showVerdict(outcome.colour, outcome.description);
    services().speaker.tone(FAILURE_BEEP_DIVISOR, FAILURE_BEEP_DELAY_UNITS);
    showComment(outcome);
  }

  int verdictStatus(const Outcome& outcome) const override {
    return resultFileName.empty() ? static_cast<std::uint8_t>(outcome.code) : 0;
  }
  int failureStatus() const override { return VERDICT_FAIL; }
};

}  // namespace

ContestProtocol& nativeProtocol() {
  static NativeProtocol protocol;
  return protocol;
}

}  // namespace checklib
