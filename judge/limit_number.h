// The numbers a limit is given in, on the command line and in a package's
// problem.yaml alike: seconds and mebibytes, each counted in a smallest
// unit, and the bytes a number of mebibytes comes to.
#pragma once

#include <cstdint>
#include <string>

namespace judge {

// The smallest units the judge counts in: a millisecond of a limit in
// seconds, a byte of one in mebibytes.
inline constexpr double MILLISECOND = 1e-3;
inline constexpr double BYTE = 1.0 / (1 << 20);

// A positive number below a million, that is not 0 in the smallest unit:
// false, value untouched, for anything else.
bool positiveNumber(const std::string& text, double& value, double smallest);

// A limit in mebibytes as the bytes the runner counts.
std::uint64_t bytesOf(double mebibytes);

}  // namespace judge
