/*
 * Runs a checker's exchange with the contest system. startUp() fixes the protocol, and deliver()
 * later reports the outcome through it and ends the process. In between, isReadByChecker()
 * compares report paths with the scanners' open files, so deliver() must ask before closing them.
 */
#include "checklib/protocol.h"

#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/message_line.h"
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
  // Set before the protocol's own start-up, which can already end the run on a bad command line or
  // a missing output file; activeProtocol() must name this protocol by then.
  active = &protocol;
  protocol.startUp(argc, argv);
}

bool isReadByChecker(std::string_view path) {
  const auto target = services().files.identify(path);
  // Without this return, an unidentified path would equal a scanner with no open file, as two
  // empty optionals compare equal.
  if (!target) return false;
  for (const FileScanner* scanner : {&inputScanner, &outputScanner, &answerScanner}) {
    if (scanner->identity() == target) return true;
  }
  return false;
}

void deliver(ContestProtocol& protocol, Outcome& outcome) {
  if (!outcome.failed()) {
    bool refused = false;
    for (const std::string& path : protocol.filesReportedTo()) {
      refused = refused || isReadByChecker(path);
    }
    // The comment is taken before abortCheck() forgets the result file.
    if (refused || !protocol.report(outcome)) outcome.abortCheck(protocol.refusalComment());
  }
  // After a failure the files are left as they are: not closed, not written.
  if (outcome.failed()) {
    protocol.reportFailure(outcome);
    endProcess(protocol.failureStatus());
  }
  closeScanners();
  endProcess(protocol.verdictStatus(outcome));
}

bool writeWholeFile(const std::string& path, std::string_view text) {
  platform::IoError error;
  auto file = services().files.create(path, error);
  if (!file) return false;
  const bool written = file->write(text);
  // close() comes first so that it runs even after a failed write; its own failure also counts.
  return file->close() && written;
}

void concludeWithUsage(const char* const* argv, int argc, std::string_view pattern) {
  programName = programFileName(argc > 0 && argv[0] ? argv[0] : "");
  programName += pattern;
  conclude(VERDICT_FAIL,
           ShortString("Тестирующая программа должна вызываться со следующими параметрами:"_cp866) +
               "\n\r" + programName);
}

std::string verdictLine(const Outcome& outcome) {
  return messageLine(outcome.description, outcome.comment);
}

}  // namespace checklib
