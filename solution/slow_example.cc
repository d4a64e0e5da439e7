// A solution that is right but hopelessly slow, to show a time limit: it
// counts the edges whose ends differ in colour correctly, then counts them
// again some billions of times before it answers.
#include <cstdio>
#include <string>

#include "solution/count_edges.h"

int main() {
  std::string test;
  solution::readStandardInput(test);
  const solution::Counted counted = solution::countDifferentColourEdges(test);
  // The sum the loop keeps is what the compiler cannot drop; it comes back
  // to the count itself.
  volatile long long again = 0;
  for (long long round = 0; round < 20'000'000'000LL; ++round) again = again + counted.edges;
  std::printf("%lld\n", again / 20'000'000'000LL);
  return 0;
}
