/*
 * Fills a graph with random edges and colours, counts its edges between unlike colours, and turns
 * each part into text. The loops run from 1, so index 0 stays unused, and a vertex count of 0 or
 * below skips them.
 */
#include "testgen/graph.h"

#include <cstdint>

namespace testgen {

// The order of the draws decides the graph: size 3 draws colour 1, edge 1-2, colour 2, edges 1-3
// and 2-3, colour 3.
void drawGraph(Graph& graph, std::int32_t vertexCount, RandomSource& random) {
  // Clears what an earlier, larger test left, and sets the diagonal, which the loops skip, to 0.
  graph = Graph{};
  graph.vertexCount = vertexCount;
  for (int i = 1; i <= vertexCount; ++i) {
    for (int j = 1; j < i; ++j) {
      graph.adjacency[j][i] = static_cast<std::uint8_t>(random.randomBelow(2));
      graph.adjacency[i][j] = graph.adjacency[j][i];
    }
    graph.vertexColour[i] = static_cast<std::int16_t>(random.randomBelow(3) + 1);
  }
}

// The counter of the generator's own data, 32 bits, holds any answer.
static_assert(problem::MAX_ANSWER <= INT32_MAX);

std::int32_t countEdges(const Graph& graph) {
  std::int32_t edgeCount = 0;
  for (int i = 1; i <= graph.vertexCount; ++i) {
    for (int j = 1; j < i; ++j) {
      if (graph.vertexColour[i] != graph.vertexColour[j] && graph.adjacency[i][j] == 1) {
        ++edgeCount;
      }
    }
  }
  return edgeCount;
}

std::string sizeLine(const Graph& graph) {
  return std::to_string(graph.vertexCount) + "\r\n";
}

std::string matrixLines(const Graph& graph) {
  std::string lines;
  for (int i = 1; i <= graph.vertexCount; ++i) {
    for (int j = 1; j <= graph.vertexCount; ++j) {
      lines += static_cast<char>('0' + graph.adjacency[j][i]);
      lines += ' ';
    }
    lines += "\r\n";
  }
  return lines;
}

std::string colourLine(const Graph& graph) {
  std::string line;
  for (int i = 1; i <= graph.vertexCount; ++i) {
    line += std::to_string(graph.vertexColour[i]);
    line += ' ';
  }
  // Without vertices this is a bare CR LF.
  return line + "\r\n";
}

std::string answerLine(std::int32_t edgeCount) {
  return std::to_string(edgeCount) + "\r\n";
}

}  // namespace testgen
