// SizeReader: the operator's test sizes from standard input, one number per
// line.
//
// Each read skips every byte from 0 to 32 but Ctrl-Z (26), across line ends,
// takes the following run of bytes above 32 (at most 32 of them) as the token,
// and then discards the rest of that line, up to and including the next CR or
// LF (an LF right after a CR is skipped by the next read like any blank). An
// empty token, at the end of input or before a Ctrl-Z, is 0. A Ctrl-Z is
// never consumed, so every later read is 0 too, and after the end of input
// nothing more is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/standard_streams.h"

namespace testgen {

inline constexpr std::size_t MAX_SIZE_TOKEN = 32;

class SizeReader {
 public:
  explicit SizeReader(platform::StandardInput& in) : in_(in) {}

  struct Result {
    enum Kind { number, notAnInteger, readFailed } kind;
    std::int32_t value;  // 0 unless kind is number
  };
  Result next();

 private:
  static constexpr int END = -1;
  static constexpr int FAILED = -2;
  int peek();

  platform::StandardInput& in_;
  char buffer_[4096];
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool ended_ = false;
};

}  // namespace testgen
