/*
 * Drives one in-process run of the checker and then judges what it left behind. runChecker builds
 * recording doubles, calls start-up and the check, and turns the thrown exit into a
 * CheckerOutcome. requireSoundOutcome holds that outcome to its protocol's rules, and verdictClass
 * reduces it to a number comparable across protocols, relying on those rules having passed. The
 * pipe made by watchStandardOutput is shared by all runs, so it must be in place before the first
 * requireSoundOutcome.
 */
#include "fuzz/checker_harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "checker/integer_check.h"
#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/protocol.h"
#include "checklib/result_file.h"
#include "checklib/start_up.h"
#include "tests/support/doubles.h"

namespace fuzzing {
namespace {

int standardOutput[2] = {-1, -1};

// Where each protocol reports: the native result file, ICPC's
// judgemessage.txt, CMS's standard output.
std::string reportName(const CheckerCall& call) {
  switch (call.protocol) {
    case Protocol::native:
      return call.result;
    case Protocol::icpc:
      return call.result + "/judgemessage.txt";
    case Protocol::cms:
      return testing_support::MemoryFileSystem::STANDARD_OUTPUT;
  }
  return "";
}

// ICPC's judgeerror.txt.
std::string failureNoteName(const CheckerCall& call) {
  return call.result + "/judgeerror.txt";
}

}  // namespace

// The read end is non-blocking because requireSoundOutcome reads it when it should be empty: that
// read then returns -1 at once, where a blocking one would wait forever while the write end is
// open.
void watchStandardOutput() {
  require(::pipe(standardOutput) == 0);
  ::fcntl(standardOutput[0], F_SETFL, O_NONBLOCK);
  ::dup2(standardOutput[1], STDOUT_FILENO);
}

CheckerOutcome runChecker(
    platform::FileSystem& files, const CheckerCall& call,
    const std::function<std::optional<std::string>(const std::string&)>& readFile) {
  testing_support::RecordingErrorStream errorStream(call.terminal);
  testing_support::RecordingSpeaker speaker(errorStream);
  testing_support::ThrowingProcessExit processExit;
  testing_support::MapEnvironment environment;
  platform::System system{files, errorStream, speaker, processExit, environment};
  std::vector<const char*> argv;
  checklib::ContestProtocol* protocol = &checklib::nativeProtocol();
  switch (call.protocol) {
    case Protocol::native:
      argv = {"checker", call.input.c_str(), call.output.c_str(), call.answer.c_str()};
      if (call.withResult) argv.push_back(call.result.c_str());
      break;
    case Protocol::icpc:
      protocol = &checklib::icpcProtocol();
      argv = {"checker-icpc", call.input.c_str(), call.answer.c_str(), call.result.c_str(),
              "case_sensitive"};
      break;
    case Protocol::cms:
      protocol = &checklib::cmsProtocol();
      argv = {"checker-cms", call.input.c_str(), call.answer.c_str(), call.output.c_str()};
      break;
  }
  // Counted before the null is added, so that argv[argc] is null, as it is for main.
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);

  checklib::startConsole(system);
  // This global survives from one run to the next; a name left by an earlier run must not pass for
  // one given in this call.
  checklib::resultFileName.clear();
  CheckerOutcome outcome;
  // The exit double throws, which brings control back here. If nothing were thrown, status would
  // stay -1, which every protocol's rules refuse.
  try {
    checklib::startUp(*protocol, argc, argv.data());
    checker::checkIntegerAnswer();
  } catch (const testing_support::ProcessExited& exited) {
    outcome.status = exited.status;
  }
  // The scanners are globals too and outlive this run, so they are closed before the report is
  // read and the next run starts.
  checklib::inputScanner.close();
  checklib::outputScanner.close();
  checklib::answerScanner.close();
  outcome.screen = errorStream.text;
  outcome.tones = speaker.tones.size();
  outcome.result = readFile(reportName(call));
  if (call.protocol == Protocol::icpc) outcome.failureNote = readFile(failureNoteName(call));
  return outcome;
}

std::optional<std::string> memoryFile(const testing_support::MemoryFileSystem& files,
                                      const std::string& name) {
  const auto file = files.files.find(name);
  if (file == files.files.end()) return std::nullopt;
  return file->second;
}

namespace {

// One line, ended by its only LF.
bool isOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// Well-formed UTF-8 with none of what CMS refuses in a message: a control
// but TAB, or a character from U+007F to U+00BF.
bool cmsTakes(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size()) {
    const auto lead = static_cast<unsigned char>(line[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Bytes 80 to BF cannot start a character, C0 and C1 could only begin overlong forms, and
    // leads above F4 go past U+10FFFF.
    if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4)) return false;
    if (at + length > line.size()) return false;
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes.
    // C3 A9 gives 3 << 6 | 0x29 = 0xE9, which passes; C2 A9 gives 0xA9, which is refused below.
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(line[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    if ((code < 0x20 && code != '\t') || (code >= 0x7F && code <= 0xBF)) return false;
    at += length;
  }
  return true;
}

void requireSoundNative(const CheckerCall& call, const CheckerOutcome& outcome) {
  const bool failed = outcome.status == 5;
  require(outcome.tones == (failed ? 1u : 0u));
  // With a result file the verdict is in the file and the exit status is 0 even for a rejection;
  // without one, or on failure, the status carries it.
  if (call.withResult && !failed) {
    require(outcome.status == 0);
    require(outcome.result.has_value());
    const std::string& text = *outcome.result;
    require(text.rfind(".Result Number = ", 0) == 0);
    // The prefix is 17 characters long. If the text stops there, text[17] is the NUL, the digit
    // test fails and substr(18, 2), which would throw, is not reached.
    const char number = text[17];
    require((number == '0' || number == '1' || number == '2') && text.substr(18, 2) == "\r\n");
    require(outcome.screen.empty());
  } else {
    require(outcome.status == 0 || outcome.status == 1 || outcome.status == 2 ||
            outcome.status == 5);
    require(!outcome.result.has_value());
    require(!outcome.screen.empty());
  }
}

void requireSoundIcpc(const CheckerOutcome& outcome) {
  require(outcome.tones == 0);
  if (outcome.status == 1) {
    require(isOneLine(outcome.screen));
    require(!outcome.result.has_value());
    require(outcome.failureNote == outcome.screen);
  } else {
    require(outcome.status == 42 || outcome.status == 43);
    require(outcome.screen.empty());
    require(outcome.result.has_value() && isOneLine(*outcome.result));
    require(!outcome.failureNote.has_value());
  }
}

void requireSoundCms(const CheckerOutcome& outcome) {
  require(outcome.tones == 0);
  require(isOneLine(outcome.screen));
  // This relies on isOneLine having passed: on an empty screen, size() - 1 would wrap round.
  require(cmsTakes(std::string_view(outcome.screen).substr(0, outcome.screen.size() - 1)));
  if (outcome.status == 0) {
    require(outcome.result == "1.0\n" || outcome.result == "0.0\n");
  } else {
    require(outcome.status == 1);
    require(!outcome.result.has_value() || outcome.result->empty());
  }
}

}  // namespace

void requireSoundOutcome(const CheckerCall& call, const CheckerOutcome& outcome) {
  switch (call.protocol) {
    case Protocol::native:
      requireSoundNative(call, outcome);
      break;
    case Protocol::icpc:
      requireSoundIcpc(outcome);
      break;
    case Protocol::cms:
      requireSoundCms(outcome);
      break;
  }
  char byte;
  require(::read(standardOutput[0], &byte, 1) < 0);
}

int verdictClass(const CheckerCall& call, const CheckerOutcome& outcome) {
  switch (call.protocol) {
    case Protocol::native:
      // Status 0 covers rejections here, so the report has to be parsed. Dereferencing result
      // needs requireSoundOutcome to have passed, which proves it present.
      if (call.withResult && outcome.status == 0) {
        const auto report = checklib::parseResultFile(*outcome.result);
        return report && report->number == checklib::VERDICT_OK ? 0 : 1;
      }
      return outcome.status == 5 ? 5 : outcome.status == 0 ? 0 : 1;
    case Protocol::icpc:
      return outcome.status == 1 ? 5 : outcome.status == 42 ? 0 : 1;
    case Protocol::cms:
      return outcome.status == 1 ? 5 : outcome.result == "1.0\n" ? 0 : 1;
  }
  return -1;
}

}  // namespace fuzzing
