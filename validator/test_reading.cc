/*
 * Loads a test or answer into memory up to a limit, either from a stream already open or by name,
 * with failures by name told as text.
 */
#include "validator/test_reading.h"

#include <cstddef>

#include "cli/io_error_text.h"
#include "problem/problem_facts.h"

namespace validator {

bool readTestBytes(platform::InputFile& file, std::string& bytes) {
  char buffer[8192];
  // Checked only before a read, so bytes can end up to 8191 past the limit; what bytes already
  // held counts too.
  while (bytes.size() < problem::TEST_READ_LIMIT) {
    const std::ptrdiff_t n = file.read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

std::string readTestFile(platform::FileSystem& files, std::string_view name, std::string& bytes) {
  platform::IoError error = platform::IoError::none;
  auto file = files.openForReading(name, error);
  if (!file) return cli::ioErrorText(error);
  if (files.isClosedStreamStandIn(*file))
    return "a standard stream that was closed when the program started";
  // Bytes appended before the fault stay in bytes.
  if (!readTestBytes(*file, bytes)) return cli::ioErrorText(platform::IoError::readFault);
  return "";
}

}  // namespace validator
