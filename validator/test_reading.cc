/*
 * Gathers a file's bytes in a string; the limit is checked before each read, so the last one may
 * go past it.
 */
#include "validator/test_reading.h"

#include <cstddef>

#include "problem/problem_facts.h"

namespace validator {

bool readTestBytes(platform::InputFile& file, std::string& bytes) {
  char buffer[8192];
  while (bytes.size() < problem::TEST_READ_LIMIT) {
    const std::ptrdiff_t n = file.read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace validator
