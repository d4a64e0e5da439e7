// One test of the problem: a random undirected graph and the colours of its
// vertices, drawn from the random source, and the two files that describe
// it. Every line of both files ends with CR LF.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "problem/problem_facts.h"
#include "testgen/random_source.h"

namespace testgen {

// The matrix and the colours hold the largest test.
inline constexpr int MAX_VERTICES = problem::MAX_VERTICES;

struct Graph {
  std::int32_t vertexCount = 0;  // 0 or below: no vertices
  // Indices 1 to MAX_VERTICES in both dimensions; symmetric, 0 on the
  // diagonal.
  std::array<std::array<std::uint8_t, MAX_VERTICES + 1>, MAX_VERTICES + 1> adjacency{};
  std::array<std::int16_t, MAX_VERTICES + 1> vertexColour{};  // 1, 2 or 3
};

// Draws a graph of at most MAX_VERTICES vertices: for each vertex i its
// edges to the earlier vertices, then its colour.
void drawGraph(Graph& graph, std::int32_t vertexCount, RandomSource& random);

// The number of edges whose two ends differ in colour.
std::int32_t countEdges(const Graph& graph);

// The pieces of the test file: the size line, the matrix lines (each value
// followed by a space), the empty line, the colour line.
std::string sizeLine(const Graph& graph);
std::string matrixLines(const Graph& graph);
std::string colourLine(const Graph& graph);
std::string answerLine(std::int32_t edgeCount);

}  // namespace testgen
