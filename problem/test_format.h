// The exact format of a test of the problem, as testgen writes it for sizes
// 0 to 100, and of its answer file; the one judge of what a test may be, by
// which validate holds a file to it and visualise and the judge read one.
//
//   n                       0 to 100, no sign, no leading zeros
//   c c ... c               n lines of n cells 0 or 1, each followed by one
//   ...                     space; symmetric, 0 on the diagonal
//   (empty line)
//   k k ... k               the n colours 1, 2 or 3, each followed by one space
//
// Every line ends alike, with CR LF (the kit's own x_N.tst) or LF (a problem
// package's data), the colour line too; nothing follows it. An answer file is
// one number, no sign or leading zeros, at most the edges of the complete
// graph of the largest test (problem/problem_facts.h), and a line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace problem {

// Where the first departure from the format is, counted from 1, and what it
// is. The column counts bytes.
struct Fault {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;
};

struct CheckedTest {
  bool valid = false;
  Fault fault;  // when not valid
  int vertices = 0;
  std::int64_t edges = 0;
  std::int64_t bichromaticEdges = 0;  // the answer: ends of different colours
  // The graph itself, vertices counted from 0: adjacent[i][j] is true when i
  // and j are joined; colour[i] is 1, 2 or 3.
  std::vector<std::vector<bool>> adjacent;
  std::vector<int> colour;
};

struct CheckedAnswer {
  bool valid = false;
  Fault fault;
  std::int64_t value = 0;
};

// The line ends a test may have. A problem package's data is LF alone, and
// its input validator must hold it to that: a CR there is a fault.
enum class LineEnds { crlfOrLf, lfOnly };

CheckedTest checkTest(std::string_view bytes, LineEnds lineEnds = LineEnds::crlfOrLf);
CheckedAnswer checkAnswer(std::string_view bytes);

// "line 3, column 5: expected 0 or 1, found 'x'"
std::string describe(const Fault& fault);

}  // namespace problem
