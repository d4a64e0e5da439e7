// What every program of the problem agrees on: how large a test can be, and
// so how large its answer and its files can be. testgen writes tests within
// these bounds, the validator holds files to them, the visualiser and the
// judge read files by them, the reference solution refuses what lies
// beyond them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace problem {

// The number of decimal digits of a number that is not negative.
constexpr int decimalDigits(std::int64_t value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// The largest test: testgen's matrix holds 100 vertices.
inline constexpr int MAX_VERTICES = 100;
inline constexpr int MAX_VERTICES_DIGITS = decimalDigits(MAX_VERTICES);

// The answer counts edges, so it lies between 0 and the number of edges of
// the complete graph of the largest test.
inline constexpr std::int64_t MAX_ANSWER = std::int64_t{MAX_VERTICES} * (MAX_VERTICES - 1) / 2;
inline constexpr int MAX_ANSWER_DIGITS = decimalDigits(MAX_ANSWER);

// The bytes of a test of the largest size, every line ending with CR LF: the
// size line, the matrix lines (a cell and a space each), the empty line and
// the colour line (a colour and a space each).
inline constexpr std::size_t LARGEST_TEST_BYTES =
    (MAX_VERTICES_DIGITS + 2) + MAX_VERTICES * (2 * MAX_VERTICES + 2) + 2 + (2 * MAX_VERTICES + 2);

// The most that a program reads of a test's file or of its answer. More than
// the largest test, so that bytes after a whole test always show and such a
// file is told apart from a test; little enough that a huge file costs
// nothing to reject.
inline constexpr std::size_t TEST_READ_LIMIT = 64 * 1024;
static_assert(TEST_READ_LIMIT > LARGEST_TEST_BYTES, "the largest test must fit in what is read");

}  // namespace problem
