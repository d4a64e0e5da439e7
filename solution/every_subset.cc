// A brute force, right but exponential, to show the folder of such
// submissions: it walks every set of vertices, each vertex in or out in
// turn, and counts the sets of exactly two vertices that are an edge whose
// ends differ in colour. Instant on tests of some twenty vertices, it never
// ends on forty or more.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "solution/count_edges.h"

namespace {

struct Graph {
  int vertices = 0;
  std::vector<int> cells;    // the matrix, row after row
  std::vector<int> colours;  // one per vertex
};

// The test's values in order, blanks between them; the test is known to be
// in the format.
Graph readGraph(const std::string& test) {
  std::vector<int> values;
  std::string token;
  for (char c : test + " ") {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!token.empty()) values.push_back(std::stoi(token));
      token.clear();
    } else {
      token += c;
    }
  }
  Graph graph;
  graph.vertices = values.empty() ? 0 : values[0];
  const std::size_t cells = static_cast<std::size_t>(graph.vertices) * graph.vertices;
  graph.cells.assign(values.begin() + 1, values.begin() + 1 + static_cast<std::ptrdiff_t>(cells));
  graph.colours.assign(values.begin() + 1 + static_cast<std::ptrdiff_t>(cells), values.end());
  return graph;
}

// The sets that extend `chosen` by vertices from `next` on and are an edge
// whose ends differ in colour.
std::int64_t walk(const Graph& graph, int next, std::vector<int>& chosen) {
  if (next == graph.vertices) {
    if (chosen.size() != 2) return 0;
    const int a = chosen[0];
    const int b = chosen[1];
    return graph.cells[static_cast<std::size_t>(a) * graph.vertices + b] == 1 &&
           graph.colours[a] != graph.colours[b];
  }
  std::int64_t count = walk(graph, next + 1, chosen);
  chosen.push_back(next);
  count += walk(graph, next + 1, chosen);
  chosen.pop_back();
  return count;
}

}  // namespace

int main() {
  std::string test;
  if (!solution::readStandardInput(test)) {
    std::fputs("every_subset: cannot read standard input\n", stderr);
    return 1;
  }
  const solution::Counted counted = solution::countDifferentColourEdges(test);
  if (!counted.valid) {
    std::fprintf(stderr, "every_subset: not a test of this problem: %s\n", counted.problem.c_str());
    return 1;
  }
  const Graph graph = readGraph(test);
  std::vector<int> chosen;
  std::printf("%lld\n", static_cast<long long>(walk(graph, 0, chosen)));
  return 0;
}
