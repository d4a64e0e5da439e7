/*
 * Reads a limit as a number below a million and turns mebibytes into whole bytes.
 */
#include "judge/limit_number.h"

#include <cmath>
#include <cstdlib>

namespace judge {

bool positiveNumber(const std::string& text, double& value, double smallest) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // The negated comparisons also refuse NaN; with smallest 1, 0.4 rounds to 0 and fails.
  if (*end != '\0' || !(parsed > 0) || !(parsed < 1e6) || std::round(parsed / smallest) < 1)
    return false;
  value = parsed;
  return true;
}

std::uint64_t bytesOf(double mebibytes) {
  return static_cast<std::uint64_t>(std::llround(mebibytes * 1048576));
}

}  // namespace judge
