/*
 * Formats numbers with printf conversions into fixed local buffers; snprintf cuts a longer text
 * short rather than writing past the end.
 */
#include "judge/figures.h"

#include <cstdio>

namespace judge {

std::string fixedFigure(double value, int decimals, int width) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  return text;
}

std::string shortFigure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

double mebibytes(std::uint64_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace judge
