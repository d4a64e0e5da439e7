// libFuzzer target: arbitrary bytes as the contestant's output and as the
// answer file, with and without a result file, through the whole checker on
// the in-memory file doubles, read in small and odd chunks. It stops on
// anything a contest system must never see (see checker_harness.h), besides
// a crash or a hang.
//
// Input layout: byte 0 holds flags (1: result file named, 2: output file
// missing, 4: answer file missing, 8: standard error is a terminal), byte 1
// the output's length modulo 256 times the length of the rest, so that
// both files get bytes; the rest is the output, then the answer.
#include <cstdint>
#include <string>

#include "fuzz/checker_harness.h"
#include "tests/support/doubles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::watchStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t split = rest.size() * data[1] / 256;

  testing_support::MemoryFileSystem files;
  if (!(flags & 2)) files.files["out"] = rest.substr(0, split);
  if (!(flags & 4)) files.files["ans"] = rest.substr(split);
  files.files["in"] = "3\r\n";
  files.chunk = 1 + data[1] % 7;
  const fuzzing::CheckerCall call{"in", "out", "ans", "res", (flags & 1) != 0, (flags & 8) != 0};
  const auto outcome = fuzzing::runChecker(files, call, [&]() -> std::optional<std::string> {
    auto result = files.files.find("res");
    if (result == files.files.end()) return std::nullopt;
    return result->second;
  });
  fuzzing::requireSoundOutcome(call, outcome);
  return 0;
}
