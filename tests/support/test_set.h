// Cutting down a test set testgen wrote, for tests that want fewer tests
// than it makes: a short set keeps slow verdicts quick.
#pragma once

#include <unistd.h>

#include <string>

namespace testing_support {

// Removes the tests x_(count+1) ... x_9 and their answers from the folder.
inline void keepFirstTests(const std::string& folder, int count) {
  for (int n = count + 1; n <= 9; ++n) {
    for (const char* kind : {".tst", ".ans"})
      ::unlink((folder + "/x_" + std::to_string(n) + kind).c_str());
  }
}

}  // namespace testing_support
