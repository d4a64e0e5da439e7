// The checker protocol of CMS (a Batch task compared with a checker):
//   checker <input file> <correct output> <contestant output>
// Standard output gets the score alone on a line, 1.0 for an accepted
// answer and 0.0 for any other verdict; standard error gets the verdict as
// one UTF-8 line, the message CMS shows the contestant; the exit status is
// 0. A failure of the check exits 1 with its reason on standard error and
// nothing on standard output, so CMS reports an evaluation error, never a
// score. Both streams are needed: one closed when the checker started is a
// failure, since the score or the message would go nowhere.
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

  std::vector<std::string> filesReportedTo() const override { return {}; }

  bool report(const Outcome& outcome) override {
    // The message is checked first: a score on standard output followed by
    // a failure would be a score CMS must not take.
    if (!services().errorStream.isOpen()) {
      refusal_ = "Невозможно записать сообщение в стандартный поток ошибок"_cp866;
      return false;
    }
    refusal_ = "Невозможно записать оценку в стандартный вывод"_cp866;
    auto score = services().files.standardOutput();
    if (!score) return false;
    const bool written = score->write(outcome.code == VERDICT_OK ? "1.0\n" : "0.0\n");
    if (!(score->close() && written)) return false;
    services().errorStream.write(cmsMessageLine(outcome.description, outcome.comment) + "\n");
    return true;
  }

  ShortString refusalComment() const override { return refusal_; }

  void reportFailure(const Outcome& outcome) override {
    services().errorStream.write(cmsMessageLine(outcome.description, outcome.comment) + "\n");
  }

  int verdictStatus(const Outcome&) const override { return CMS_CHECKED; }
  int failureStatus() const override { return CMS_CHECK_FAILED; }

 private:
  ShortString refusal_;
};

}  // namespace

ContestProtocol& cmsProtocol() {
  static CmsProtocol protocol;
  return protocol;
}

}  // namespace checklib
