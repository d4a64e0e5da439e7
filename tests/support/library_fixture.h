// A fixture that runs the library in-process on the test doubles: the
// console is started on them, the globals are reset, and a call that would
// end the process throws ProcessExited instead.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "checklib/console.h"
#include "checklib/file_scanner.h"
#include "checklib/start_up.h"
#include "tests/support/doubles.h"

namespace testing_support {

class LibraryTest : public ::testing::Test {
 protected:
  explicit LibraryTest(bool terminal = false) : doubles_(terminal) {}

  void SetUp() override {
    checklib::startConsole(doubles_.system);
    checklib::resultFileName.clear();
    checklib::inputScanner.close();
    checklib::outputScanner.close();
    checklib::answerScanner.close();
  }

  // Runs body, which must end the process; returns the exit status.
  int exitStatusOf(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProcessExited& exited) {
      return exited.status;
    }
    ADD_FAILURE() << "the process did not end";
    return -1;
  }

  // What standard error shows once the process has ended.
  const std::string& screen() const { return doubles_.errorStream.text; }

  TestSystem doubles_;
};

}  // namespace testing_support
