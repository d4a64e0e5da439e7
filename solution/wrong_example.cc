// A deliberately wrong solution, to show the judge's rejections: it counts
// every edge, whatever the colours of its ends (a wrong answer wherever two
// neighbours share a colour), and on tests of 50 vertices or more it prints
// the right number followed by a word (a presentation error).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "solution/count_edges.h"

namespace {

// The matrix's 1s halved: every edge, whatever its colours.
int countAllEdges(const std::string& test) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : test + " ") {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  const int n = tokens.empty() ? 0 : std::max(0, std::atoi(tokens[0].c_str()));
  int ones = 0;
  for (std::size_t i = 1; i < tokens.size() && i <= static_cast<std::size_t>(n) * n; ++i) {
    ones += tokens[i] == "1";
  }
  return ones / 2;
}

}  // namespace

int main() {
  std::string test;
  solution::readStandardInput(test);
  const solution::Counted right = solution::countDifferentColourEdges(test);
  const int vertices = std::atoi(test.c_str());
  const std::string answer = vertices >= 50 ? std::to_string(right.edges) + " edges\n"
                                            : std::to_string(countAllEdges(test)) + "\n";
  return std::fputs(answer.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
