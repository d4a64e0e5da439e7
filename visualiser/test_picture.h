// A picture of a test: an SVG of the graph, for a setter to check a test by
// eye. On the left the vertices stand on a circle, numbered, each filled with
// its colour (three colours that colour-blind readers tell apart, with a
// legend); edges whose ends differ in colour are drawn strong, the others
// faint. On the right the adjacency matrix, rows and columns in colour order,
// so that even a dense test shows its blocks: a dark cell an edge whose ends
// differ in colour, a grey one an edge within a colour. A caption gives the
// vertex count, the edge count and the count of edges whose ends differ in
// colour, and, given the answer, whether it agrees.
//
// The SVG is plain and self-contained (no scripts, fonts or links), valid
// XML, and small: each kind of edge is one path, a trail through many edges
// at one point per edge, and each kind of matrix cell one path of runs.
// Its parts are marked for whoever reads it back: the vertices are the
// circles of <g class="vertices">, the edges the path of
// <g class="bichromatic"> and of <g class="monochromatic">, the matrix
// <g class="matrix"> (a cell one unit; paths "ends-differ" and
// "same-colour" of horizontal runs of cells), the caption the
// <text class="caption"> lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "problem/test_format.h"

namespace visualiser {

// The colours of vertices of colour 1, 2 and 3 (the Okabe-Ito palette's
// orange, sky blue and bluish green).
inline constexpr const char* VERTEX_COLOURS[3] = {"#E69F00", "#56B4E9", "#009E73"};

// The picture of a valid test. title names it in the caption; answer is the
// answer file's number, when there is one.
std::string renderTestSvg(const problem::CheckedTest& test, std::string_view title,
                          std::optional<std::int64_t> answer = std::nullopt);

// Text made safe for XML: the five special characters escaped; control
// bytes, broken UTF-8 and the two characters XML forbids though UTF-8 holds
// them (U+FFFE, U+FFFF) shown as '?', so that only XML's characters remain.
std::string xmlText(std::string_view text);

}  // namespace visualiser
