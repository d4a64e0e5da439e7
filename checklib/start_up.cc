#include "checklib/start_up.h"

#include "checklib/file_scanner.h"
#include "checklib/protocol.h"
#include "checklib/verdict.h"
#include "platform/cp866.h"

namespace checklib {

using platform::literals::operator""_cp866;

ShortString resultFileName;
std::string resultFilePath;
ShortString programName;

namespace {

ContestProtocol* active = nullptr;

}  // namespace

std::string_view programFileName(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

ContestProtocol& activeProtocol() {
  return active ? *active : nativeProtocol();
}

void startUp(ContestProtocol& protocol, int argc, const char* const* argv) {
  active = &protocol;
  protocol.startUp(argc, argv);
}

void startUp(int argc, const char* const* argv) {
  startUp(nativeProtocol(), argc, argv);
}

void concludeWithUsage(const char* const* argv, int argc, std::string_view pattern) {
  programName = programFileName(argc > 0 && argv[0] ? argv[0] : "");
  programName += pattern;
  conclude(VERDICT_FAIL,
           ShortString("Тестирующая программа должна вызываться со следующими параметрами:"_cp866) +
               "\n\r" + programName);
}

std::string verdictLine(const Outcome& outcome) {
  std::string line = platform::cp866ToUtf8Line(outcome.description);
  if (!outcome.comment.empty()) line += " " + platform::cp866ToUtf8Line(outcome.comment);
  return line;
}

}  // namespace checklib
