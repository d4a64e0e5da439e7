// The output-validator protocol of the ICPC family (DOMjudge, Kattis,
// problemtools):
//   checker <input file> <answer file> <feedback dir> [flags...] < output
// The contestant's output arrives on standard input, read once in order. The
// flags are the problem's validator flags; this check takes none and ignores
// them. Exit 42 is accepted, 43 rejected (wrong answer, presentation error,
// partial credit), with the verdict in <feedback dir>/judgemessage.txt. Any
// other status means the check itself failed, so a failure is exit 1, never
// 42 or 43, with its reason on standard error and, when the folder takes it,
// in judgeerror.txt.
#include <string>

#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/protocol.h"
#include "pcscreen/cp866.h"

namespace checklib {

using pcscreen::literals::operator""_cp866;

namespace {

constexpr int ICPC_ACCEPTED = 42;
constexpr int ICPC_REJECTED = 43;
constexpr int ICPC_CHECK_FAILED = 1;

class IcpcProtocol final : public ContestProtocol {
 public:
  void startUp(int argc, const char* const* argv) override {
    // An empty folder name would put the feedback at the top of the file
    // system.
    if (argc - 1 < 3 || argv[3][0] == '\0') {
      concludeWithUsage(argv, argc,
                        " <input file> <answer file> <feedback dir> [flags...] < <output file>");
    }
    feedbackDirectory_ = argv[3];
    inputScanner.open(argv[1], ROLE_INPUT);
    outputScanner.openStandardInput("stdin", ROLE_OUTPUT);
    answerScanner.open(argv[2], ROLE_ANSWER);
  }

  std::vector<std::string> filesReportedTo() const override {
    return {feedbackFile("judgemessage.txt")};
  }

  bool report(const Outcome& outcome) override {
    return writeWholeFile(feedbackFile("judgemessage.txt"), verdictLine(outcome) + "\n");
  }

  ShortString refusalComment() const override {
    return "Невозможно создать файл с результатом проверки "_cp866 +
           ShortString(feedbackFile("judgemessage.txt"));
  }

  void reportFailure(const Outcome& outcome) override {
    const std::string line = verdictLine(outcome) + "\n";
    services().errorStream.write(line);
    // A usage failure may come before the folder is known, and a folder
    // that reaches a file the checker reads keeps that file as it is.
    const std::string errorFile = feedbackFile("judgeerror.txt");
    if (!feedbackDirectory_.empty() && !isReadByChecker(errorFile)) {
      writeWholeFile(errorFile, line);
    }
  }

  int verdictStatus(const Outcome& outcome) const override {
    return outcome.code == VERDICT_OK ? ICPC_ACCEPTED : ICPC_REJECTED;
  }
  int failureStatus() const override { return ICPC_CHECK_FAILED; }

 private:
  std::string feedbackFile(const char* name) const {
    return feedbackDirectory_ + (feedbackDirectory_.ends_with('/') ? "" : "/") + name;
  }

  std::string feedbackDirectory_;
};

}  // namespace

ContestProtocol& icpcProtocol() {
  static IcpcProtocol protocol;
  return protocol;
}

}  // namespace checklib
