// Helpers for comparing what a program showed.
#pragma once

#include <string>

namespace testing_support {

// A transcript with its rows joined again, for reports longer than the
// screen's 80 columns.
inline std::string unwrapped(std::string transcript) {
  std::erase(transcript, '\n');
  return transcript;
}

}  // namespace testing_support
