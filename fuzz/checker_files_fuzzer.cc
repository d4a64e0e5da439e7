// libFuzzer target: the checker through real files and the POSIX file code,
// on outputs and answers well past two lengths of its 128 KiB read buffer, so
// that blank runs, Ctrl-Z and tokens fall across refills. Each run is done
// again on the in-memory doubles with the same bytes: the two must agree to
// the byte (exit status, what standard error was sent, the result file), and
// both must be sound (see checker_harness.h).
//
// Input layout: byte 0 holds flags (1: result file named, 2: output file
// missing, 4: answer file missing, 8: standard error is a terminal); the rest
// is the output, then, after a byte 0xFD, the answer. Within them 0xFE L M H C
// stands for the byte C repeated L + 256 M + 65536 (H mod 8) + 1 times, so a
// small input makes a file of megabytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "fuzz/checker_harness.h"
#include "platform/posix/posix_system.h"
#include "tests/support/doubles.h"

namespace {

constexpr std::size_t MAX_FILE = 3 << 19;  // 1.5 MiB, past eleven buffers

std::string folder;

std::optional<std::string> readFile(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  fuzzing::require(file != nullptr);
  fuzzing::require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  fuzzing::require(std::fclose(file) == 0);
}

// The output and the answer that the input describes.
void decode(const std::uint8_t* at, const std::uint8_t* end, std::string files[2]) {
  int target = 0;
  while (at < end) {
    const std::uint8_t op = *at++;
    std::string& file = files[target];
    if (op == 0xFD) {
      target = 1;
    } else if (op == 0xFE && end - at >= 4) {
      const std::size_t count =
          (at[0] | std::size_t{at[1]} << 8 | std::size_t{at[2] & 7u} << 16) + 1;
      file.append(std::min(count, MAX_FILE - std::min(MAX_FILE, file.size())),
                  static_cast<char>(at[3]));
      at += 4;
    } else if (file.size() < MAX_FILE) {
      file += static_cast<char>(op);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::watchStandardOutput();
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/checker-fuzz-XXXXXX";
  fuzzing::require(::mkdtemp(pattern.data()) != nullptr);
  folder = pattern;
  std::atexit([] {
    for (const char* name : {"/in", "/out", "/ans", "/res"}) ::unlink((folder + name).c_str());
    ::rmdir(folder.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned flags = data[0];
  std::string files[2];
  decode(data + 1, data + size, files);
  const fuzzing::CheckerCall call{folder + "/in",  folder + "/out",  folder + "/ans",
                                  folder + "/res", (flags & 1) != 0, (flags & 8) != 0};

  testing_support::MemoryFileSystem memory;
  memory.chunk = 65536 + 17;  // refills that fall elsewhere than the real ones
  memory.files[call.input] = "3\r\n";
  writeFile(call.input, "3\r\n");
  for (int i = 0; i < 2; ++i) {
    const std::string& name = i == 0 ? call.output : call.answer;
    ::unlink(name.c_str());
    if (flags & (2u << i)) continue;
    memory.files[name] = files[i];
    writeFile(name, files[i]);
  }
  ::unlink(call.result.c_str());

  const auto real = fuzzing::runChecker(platform::posixFileSystem(), call, readFile);
  fuzzing::requireSoundOutcome(call, real);
  const auto inMemory = fuzzing::runChecker(
      memory, call, [&](const std::string& name) { return fuzzing::memoryFile(memory, name); });
  fuzzing::require(real.status == inMemory.status && real.screen == inMemory.screen &&
                   real.result == inMemory.result && real.tones == inMemory.tones);
  return 0;
}
