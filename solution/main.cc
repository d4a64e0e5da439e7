// The reference solution: one test on standard input, the number of edges
// whose two ends differ in colour on standard output. A test that is not in
// the format is refused with a message on standard error and status 1.
//
// Like a contestant's program it uses only the standard library, so that it
// can be shipped as one source file in a problem package.
#include <cstdio>
#include <string>

#include "solution/count_edges.h"

int main() {
  std::string test;
  if (!solution::readStandardInput(test)) {
    std::fputs("solution: cannot read standard input\n", stderr);
    return 1;
  }
  const solution::Counted counted = solution::countDifferentColourEdges(test);
  if (!counted.valid) {
    std::fprintf(stderr, "solution: not a test of this problem: %s\n", counted.problem.c_str());
    return 1;
  }
  if (std::printf("%d\n", static_cast<int>(counted.edges)) < 0 || std::fflush(stdout) != 0) {
    std::fputs("solution: cannot write standard output\n", stderr);
    return 1;
  }
  return 0;
}
