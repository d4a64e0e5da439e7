// The run-time error report: the way the generator stops on the first failed
// file or console operation. Standard output is written out, then
//   Runtime error NNN at SSSS:OOOO.
// and CR LF; the process ends with the error number as its status. The file
// being written is left as it is: what it had not written out is lost.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/process_exit.h"
#include "platform/standard_streams.h"

namespace testgen {

enum RuntimeErrorNumber : int {
  RTE_PATH_NOT_FOUND = 3,
  RTE_TOO_MANY_OPEN_FILES = 4,
  RTE_ACCESS_DENIED = 5,
  RTE_DISK_WRITE = 101,
  RTE_INVALID_NUMBER = 106,
  RTE_WRITE_PROTECTED = 150,
  RTE_WRITE_FAULT = 160,
  RTE_READ_FAULT = 161,
  RTE_HARDWARE_FAILURE = 162,
  RTE_RANGE_CHECK = 201,
};

// Where a statement stands in the program: the same failing statement always
// reports the same location.
struct CodeLocation {
  std::uint16_t segment;
  std::uint16_t offset;
};

int runtimeErrorNumber(platform::IoError error);

// "Runtime error 106 at 0001:0030." and CR LF; the number is taken modulo 256
// and written with three digits.
std::string formatRuntimeError(int number, CodeLocation location);

[[noreturn]] void stopWithRuntimeError(platform::StandardOutput& out, platform::ProcessExit& exit,
                                       int number, CodeLocation location);

}  // namespace testgen
