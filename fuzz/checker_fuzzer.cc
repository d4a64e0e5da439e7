// libFuzzer target: arbitrary bytes as the contestant's output and as the
// answer file, through the whole checker on the in-memory file doubles, read
// in small and odd chunks, under each protocol: native (with and without a
// result file), ICPC (the output on standard input) and CMS. It stops on
// anything a contest system must never see (see checker_harness.h), on
// protocols that disagree on the verdict, and on a crash or a hang.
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
  const bool outputMissing = (flags & 2) != 0;

  int verdicts[3];
  for (const auto protocol :
       {fuzzing::Protocol::native, fuzzing::Protocol::icpc, fuzzing::Protocol::cms}) {
    testing_support::MemoryFileSystem files;
    const std::string output = rest.substr(0, split);
    if (protocol == fuzzing::Protocol::icpc) {
      // Standard input is the output; without one it was closed.
      files.files[testing_support::MemoryFileSystem::STANDARD_INPUT] = output;
      files.standardInputClosed = outputMissing;
    } else if (!outputMissing) {
      files.files["out"] = output;
    }
    if (!(flags & 4)) files.files["ans"] = rest.substr(split);
    files.files["in"] = "3\r\n";
    files.chunk = 1 + data[1] % 7;
    fuzzing::CheckerCall call{"in",    "out", "ans", "res", (flags & 1) != 0, (flags & 8) != 0,
                              protocol};
    if (protocol == fuzzing::Protocol::icpc) call.result = "fb";
    const auto outcome = fuzzing::runChecker(
        files, call, [&](const std::string& name) { return fuzzing::memoryFile(files, name); });
    fuzzing::requireSoundOutcome(call, outcome);
    verdicts[static_cast<int>(protocol)] = fuzzing::verdictClass(call, outcome);
  }
  // One check under three protocols: the same verdict, but where ICPC has no
  // output file to miss (its closed standard input is the check's failure).
  fuzzing::require(verdicts[0] == verdicts[2]);
  if (!outputMissing) fuzzing::require(verdicts[0] == verdicts[1]);
  return 0;
}
