// The line of progress the judge keeps under its rows at a terminal while
// a run goes on: the test the rows wait for, of all, and the time since
// judging began. It is rewritten in place with a carriage return, and
// erased before every row and at the end, so that what stays on the screen
// is the rows alone. It is kept short enough for the narrowest terminal,
// which a carriage return would otherwise not take back to its start.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace judge {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  // A run that ends sooner than this shows no line.
  static constexpr Clock::duration AFTER = std::chrono::milliseconds(500);
  // How often the line is rewritten.
  static constexpr Clock::duration STEP = std::chrono::milliseconds(250);

  // shown: standard output is a terminal; in a pipe or a file the line
  // would be noise between the rows, and none is ever written.
  ProgressLine(bool shown, std::size_t tests, Clock::time_point start)
      : shown_(shown), tests_(tests), start_(start) {}

  bool shown() const { return shown_; }

  // The bytes that write the line anew, waiting for the row of the test at
  // this index; empty when none is shown yet.
  std::string update(std::size_t waitedFor, Clock::time_point now);

  // The bytes that erase the line, leaving the cursor at the start of its
  // line; empty when none is on the screen.
  std::string erase();

 private:
  bool shown_;
  std::size_t tests_;
  Clock::time_point start_;
  std::string onScreen_;
};

}  // namespace judge
