// The reference solution: one test on standard input, the number of edges
// whose two ends differ in colour on standard output. A test that is not in
// the format is refused with a message on standard error and status 1.
#include <string>

#include "platform/posix/posix_system.h"
#include "platform/standard_streams.h"
#include "solution/count_edges.h"

int main() {
  platform::StandardInput& in = platform::posixStandardInput();
  std::string test;
  char buffer[65536];
  std::ptrdiff_t n;
  while ((n = in.read(buffer, sizeof buffer)) > 0) test.append(buffer, static_cast<std::size_t>(n));
  if (n < 0) {
    platform::posixErrorStream().write("solution: cannot read standard input\n");
    return 1;
  }
  const solution::Counted counted = solution::countDifferentColourEdges(test);
  if (!counted.valid) {
    platform::posixErrorStream().write("solution: not a test of this problem: " + counted.problem +
                                       "\n");
    return 1;
  }
  platform::StandardOutput& out = platform::posixStandardOutput();
  if (!out.write(std::to_string(counted.edges) + "\n") || !out.flush()) {
    platform::posixErrorStream().write("solution: cannot write standard output\n");
    return 1;
  }
  return 0;
}
