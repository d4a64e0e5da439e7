// A test-only checker that drives the library's spine from its fixture files:
// it runs the console and the start-up like any checker, then obeys the
// command written in its input file (the first argument):
//   conclude CODE [COMMENT]   conclude(CODE, COMMENT); COMMENT is the rest of
//                             the file after one separating character
//   token ROLE                one token of that file, quoted in a WA comment
//   tokens ROLE               all tokens of that file, joined by '|'
//   take-past-end ROLE        take() until the end, then once more
//   end-after-blanks ROLE     WA with comment "end" or "more"
// ROLE is input, output or answer.
#include <charconv>

#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/start_up.h"
#include "checklib/verdict.h"
#include "platform/posix/posix_system.h"

using namespace checklib;

namespace {

FileScanner& scannerOf(const ShortString& role) {
  if (role == "output") return outputScanner;
  if (role == "answer") return answerScanner;
  return inputScanner;
}

}  // namespace

int main(int argc, char** argv) {
  startConsole(platform::posixSystem());
  startUp(argc, argv);
  const ShortString command = inputScanner.readToken(BLANKS, BLANKS);
  if (command == "conclude") {
    const ShortString codeText = inputScanner.readToken(BLANKS, BLANKS);
    int code = 0;
    std::from_chars(codeText.view().data(), codeText.view().data() + codeText.size(), code);
    ShortString comment;
    if (!inputScanner.atEnd()) inputScanner.take();
    while (!inputScanner.atEnd()) comment += static_cast<char>(inputScanner.take());
    conclude(static_cast<VerdictCode>(code), comment);
  }
  const ShortString role = inputScanner.readToken(BLANKS, BLANKS);
  FileScanner& scanner = scannerOf(role);
  if (command == "token") conclude(VERDICT_WA, scanner.readToken(BLANKS, BLANKS));
  if (command == "tokens") {
    ShortString joined;
    while (!scanner.atEndAfterBlanks()) joined += scanner.readToken(BLANKS, BLANKS) + "|";
    conclude(VERDICT_WA, joined);
  }
  if (command == "take-past-end") {
    while (!scanner.atEnd()) scanner.take();
    scanner.take();
  }
  if (command == "end-after-blanks") {
    conclude(VERDICT_WA, scanner.atEndAfterBlanks() ? "end" : "more");
  }
  conclude(VERDICT_FAIL, "unknown probe command");
}
