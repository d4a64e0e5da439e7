// libFuzzer target: arbitrary bytes as the contestant's output and as the
// answer file, with and without a result file, through the whole checker on
// the in-memory doubles. It stops on anything a contest system must never
// see: a crash or hang (libFuzzer's own watch), an exit status the verdict
// table does not allow, a result file written when it should not be or
// missing when it should, a beep without a failure, or a byte on standard
// output.
//
// Input layout: byte 0 holds flags (1: result file named, 2: output file
// missing, 4: answer file missing, 8: standard error is a terminal), byte 1
// the output's length modulo 256 times the length of the rest, so that
// both files get bytes; the rest is the output, then the answer.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "checker/integer_check.h"
#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/start_up.h"
#include "tests/support/doubles.h"

namespace {

int standardOutput[2];

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Standard output goes to a pipe that must stay empty.
  require(::pipe(standardOutput) == 0);
  ::fcntl(standardOutput[0], F_SETFL, O_NONBLOCK);
  ::dup2(standardOutput[1], STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split = rest.size() * data[1] / 256;

  testing_support::TestSystem doubles((flags & 8) != 0);
  if (!(flags & 2)) doubles.files.files["out"] = rest.substr(0, split);
  if (!(flags & 4)) doubles.files.files["ans"] = rest.substr(split);
  doubles.files.files["in"] = "3\r\n";
  const bool withResult = flags & 1;
  const char* argv[] = {"checker", "in", "out", "ans", "res", nullptr};

  checklib::startConsole(doubles.system);
  checklib::resultFileName.clear();
  checklib::resultFilePath.clear();
  int status = -1;
  try {
    checklib::startUp(withResult ? 5 : 4, argv);
    checker::checkIntegerAnswer();
  } catch (const testing_support::ProcessExited& exited) {
    status = exited.status;
  }
  checklib::inputScanner.close();
  checklib::outputScanner.close();
  checklib::answerScanner.close();

  const bool failed = status == 5;
  require(doubles.speaker.tones.size() == (failed ? 1u : 0u));
  const auto result = doubles.files.files.find("res");
  if (withResult && !failed) {
    require(status == 0);
    require(result != doubles.files.files.end());
    const std::string& text = result->second;
    require(text.rfind(".Result Number = ", 0) == 0);
    const char number = text[17];
    require((number == '0' || number == '1' || number == '2') && text.substr(18, 2) == "\r\n");
    require(doubles.errorStream.text.empty());
  } else {
    require(status == 0 || status == 1 || status == 2 || status == 5);
    require(result == doubles.files.files.end());
    require(!doubles.errorStream.text.empty());
  }
  char byte;
  require(::read(standardOutput[0], &byte, 1) < 0);
  return 0;
}
