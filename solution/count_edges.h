// The problem itself: a test as testgen writes it (the number of vertices,
// the symmetric 0/1 adjacency matrix, an empty line, the colours 1 to 3) in,
// the number of edges whose two ends differ in colour out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace solution {

struct Counted {
  bool valid = false;
  std::int32_t edges = 0;
  std::string problem;  // why the test is not in the format, when not valid
};

// All of standard input; false when reading it failed.
bool readStandardInput(std::string& bytes);

// Reads the whole test. Values are separated by blanks (space, TAB, CR, LF);
// a size of 0 or below is a test without vertices.
Counted countDifferentColourEdges(std::string_view test);

}  // namespace solution
