// The checker protocol of CMS (a Batch task compared with a checker):
//   checker <input file> <correct output> <contestant output>
// Standard output gets the score alone on a line, 1.0 for an accepted
// answer and 0.0 for any other verdict; standard error gets the verdict as
// one UTF-8 line, the message CMS shows the contestant; the exit status is
// 0. A failure of the check exits 1 with its reason on standard error and
// nothing on standard output, so CMS reports an evaluation error, never a
// score.
#include <string>

#include "checklib/cms_message.h"
#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/protocol.h"
#include "pcscreen/cp866.h"

namespace checklib {

using pcscreen::literals::operator""_cp866;

namespace {

constexpr int CMS_CHECKED = 0;
constexpr int CMS_CHECK_FAILED = 1;

class CmsProtocol final : public ContestProtocol {
 public:
  void startUp(int argc, const char* const* argv) override {
    if (argc - 1 != 3) {
      concludeWithUsage(argv, argc, " <input file> <correct output> <contestant output>");
    }
    inputScanner.open(argv[1], ROLE_INPUT);
    outputScanner.open(argv[3], ROLE_OUTPUT);
    answerScanner.open(argv[2], ROLE_ANSWER);
  }

  void deliver(Outcome& outcome) override {
    if (outcome.failed()) fail(outcome);
    auto score = services().files.standardOutput();
    const bool written = score->write(outcome.code == VERDICT_OK ? "1.0\n" : "0.0\n");
    if (!(score->close() && written)) {
      outcome.abortCheck("Невозможно записать оценку в стандартный вывод"_cp866);
      fail(outcome);
    }
    services().errorStream.write(cmsMessageLine(outcome.description, outcome.comment) + "\n");
    closeScanners();
    endProcess(CMS_CHECKED);
  }

 private:
  [[noreturn]] static void fail(const Outcome& outcome) {
    services().errorStream.write(cmsMessageLine(outcome.description, outcome.comment) + "\n");
    endProcess(CMS_CHECK_FAILED);
  }
};

}  // namespace

ContestProtocol& cmsProtocol() {
  static CmsProtocol protocol;
  return protocol;
}

}  // namespace checklib
