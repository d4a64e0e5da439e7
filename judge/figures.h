// How the judge writes a number for people to read: a row's time and
// memory, a limit, a score. One place, so that a figure reads alike in the
// terminal's rows, the report pages and the messages.
#pragma once

#include <cstdint>
#include <string>

namespace judge {

// The value with so many decimals, right-aligned in width characters when
// it is shorter ("%*.*f").
std::string fixedFigure(double value, int decimals, int width = 0);

// The value in its shortest plain form ("%g": 2, 0.5, 1e+06).
std::string shortFigure(double value);

// A count of bytes in MiB, for a figure.
double mebibytes(std::uint64_t bytes);

}  // namespace judge
