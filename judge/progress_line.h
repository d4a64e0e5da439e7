// The line of progress the judge keeps under its rows at a terminal while
// a run goes on: how many tests are done, of all, the tests running now,
// and the time since judging began. It is rewritten in place with a
// carriage return, and erased before every row and at the end, so that what
// stays on the screen is the rows alone. It is kept short enough for the
// narrowest terminal, which a carriage return would otherwise not take back
// to its start: past a few names, the running tests are counted.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace judge {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  // A run that ends sooner than this shows no line.
  static constexpr Clock::duration AFTER = std::chrono::milliseconds(500);
  // How often the line is rewritten.
  static constexpr Clock::duration STEP = std::chrono::milliseconds(250);

  // shown: standard output is a terminal; in a pipe or a file the line
  // would be noise between the rows, and none is ever written. tests: the
  // names of all the tests, in order.
  ProgressLine(bool shown, std::vector<std::string> tests, Clock::time_point start)
      : shown_(shown), tests_(std::move(tests)), start_(start) {}

  bool shown() const { return shown_; }

  // The bytes that write the line anew: done tests of all are done, those
  // at the indexes running are being judged. Empty when none is shown yet,
  // or every test is done.
  std::string update(std::size_t done, const std::vector<std::size_t>& running,
                     Clock::time_point now);

  // The bytes that erase the line, leaving the cursor at the start of its
  // line; empty when none is on the screen.
  std::string erase();

 private:
  bool shown_;
  std::vector<std::string> tests_;
  Clock::time_point start_;
  std::string onScreen_;
};

}  // namespace judge
