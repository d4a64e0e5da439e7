#include "checklib/protocol.h"

#include "checklib/start_up.h"
#include "pcscreen/cp866.h"

namespace checklib {

using pcscreen::literals::operator""_cp866;

namespace {

ContestProtocol* active = nullptr;

}  // namespace

ContestProtocol& activeProtocol() {
  return active ? *active : nativeProtocol();
}

void startUp(ContestProtocol& protocol, int argc, const char* const* argv) {
  active = &protocol;
  protocol.startUp(argc, argv);
}

void concludeWithUsage(const char* const* argv, int argc, std::string_view pattern) {
  programName = programFileName(argc > 0 && argv[0] ? argv[0] : "");
  programName += pattern;
  conclude(VERDICT_FAIL,
           ShortString("Тестирующая программа должна вызываться со следующими параметрами:"_cp866) +
               "\n\r" + programName);
}

std::string verdictLine(const Outcome& outcome) {
  std::string line = pcscreen::cp866ToUtf8Line(outcome.description);
  if (!outcome.comment.empty()) {
    line += ' ';
    line += pcscreen::cp866ToUtf8Line(outcome.comment);
  }
  return line;
}

}  // namespace checklib
