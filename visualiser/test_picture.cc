#include "visualiser/test_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "text/utf8.h"
#include "visualiser/edge_trails.h"

namespace visualiser {
namespace {

constexpr double CIRCLE = 640;        // the circle's panel: width and height
constexpr double MATRIX_PANEL = 600;  // the matrix's panel, right of it
constexpr double WIDTH = CIRCLE + MATRIX_PANEL;
constexpr double CAPTION = 84;  // below both: the caption and the legend
constexpr double HEIGHT = CIRCLE + CAPTION;
constexpr double MARGIN = 36;        // around the circle
constexpr double MATRIX_SIDE = 540;  // the largest matrix
constexpr double MATRIX_X = CIRCLE + 36;
constexpr double MATRIX_Y = 50;
constexpr double LARGEST_CELL = 45;  // so that a small test's matrix stays small
constexpr double BAND = 8;           // the colour bands along the matrix
constexpr double BAND_GAP = 3;
constexpr double LEGEND_BASELINE = HEIGHT - 16;  // of the legend's text

// A number as short as it can be written: at most two decimals, and no
// trailing zeros or point.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  if (out == "-0") out = "0";
  return out;
}

// Appends the pieces in order. Where a literal comes first, this keeps g++
// 12 at -O2 from a false overlap warning on the temporary strings.
template <typename... Pieces>
void append(std::string& to, const Pieces&... pieces) {
  ((to += pieces), ...);
}

struct Point {
  int x, y;  // whole pixels: an edge costs fewer bytes, and nobody sees half a pixel
};

// The vertices in colour order, ties by number: the order of the circle's
// arcs and of the matrix's rows and columns.
std::vector<int> colourOrder(const problem::CheckedTest& test) {
  std::vector<int> order(test.vertices);
  for (int i = 0; i < test.vertices; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return test.colour[a] < test.colour[b]; });
  return order;
}

// Where each colour's run of the order starts and how long it is.
struct Block {
  int colour, start, length;
};

std::vector<Block> colourBlocks(const problem::CheckedTest& test, const std::vector<int>& order) {
  std::vector<Block> blocks;
  for (int i = 0; i < test.vertices; ++i) {
    const int colour = test.colour[order[i]];
    if (blocks.empty() || blocks.back().colour != colour) blocks.push_back({colour, i, 0});
    ++blocks.back().length;
  }
  return blocks;
}

// The vertices on a circle, the first at the top, clockwise, in three arcs
// by colour with a gap between arcs: the edges whose ends differ in colour
// then run between arcs and the others stay within one.
std::vector<Point> placeVertices(const problem::CheckedTest& test, const std::vector<int>& order,
                                 std::size_t groups, double radius) {
  const int n = test.vertices;
  const double gap = groups > 1 ? 1.5 : 0;  // in vertex spacings
  const double slots = n + static_cast<double>(groups) * gap;
  std::vector<Point> at(n);
  double slot = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && test.colour[order[i]] != test.colour[order[i - 1]]) slot += gap;
    const double angle = 2 * M_PI * slot / std::max(slots, 1.0) - M_PI / 2;
    at[order[i]] = {static_cast<int>(std::lround(CIRCLE / 2 + radius * std::cos(angle))),
                    static_cast<int>(std::lround(CIRCLE / 2 + radius * std::sin(angle)))};
    slot += 1;
  }
  return at;
}

// One path's data for a set of edges: each trail a move and then one point
// per edge, a lineto without its letter.
std::string edgePath(int vertexCount, const std::vector<std::pair<int, int>>& edges,
                     const std::vector<Point>& at) {
  std::string d;
  for (const std::vector<int>& trail : coverByTrails(vertexCount, edges)) {
    d += 'M';
    for (std::size_t k = 0; k < trail.size(); ++k) {
      if (k > 0) d += ' ';
      d += std::to_string(at[trail[k]].x) + ' ' + std::to_string(at[trail[k]].y);
    }
  }
  return d;
}

std::string plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The start of the document: the declaration, the root element and the
// title, which names the test as its caption does.
std::string documentStart(std::string_view title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
         number(WIDTH) + "\" height=\"" + number(HEIGHT) + "\" viewBox=\"0 0 " + number(WIDTH) +
         " " + number(HEIGHT) + "\" role=\"img\">\n<title>" + xmlText(title) + "</title>\n";
}

// How every part looks, and the white ground under them. Many edges are
// drawn thinner and lighter, so that they do not run into one dark mass that
// hides the vertices; the matrix shows how they lie.
std::string styleSheet(std::int64_t edges) {
  const bool dense = edges > 150, crowded = edges > 1000;
  const std::string strongWidth = crowded ? "0.4" : dense ? "0.5" : "1.6";
  const std::string strongOpacity = crowded ? "0.3" : dense ? "0.45" : "1";
  const std::string faintOpacity = crowded ? "0.15" : dense ? "0.2" : "0.45";
  return "<style>"
         "text{font-family:sans-serif;fill:#111}"
         "path{fill:none;stroke-linejoin:round}"
         ".bichromatic path{stroke:#222;stroke-width:" +
         strongWidth + ";stroke-opacity:" + strongOpacity +
         "}"
         ".monochromatic path{stroke:#999;stroke-width:0.6;stroke-opacity:" +
         faintOpacity +
         "}"
         ".key-strong{stroke:#222;stroke-width:1.6}"
         ".key-faint{stroke:#999;stroke-width:0.6;stroke-opacity:0.45}"
         ".vertices circle{stroke:#111;stroke-width:1}"
         ".colour1{fill:" +
         std::string(VERTEX_COLOURS[0]) + "}.colour2{fill:" + VERTEX_COLOURS[1] +
         "}.colour3{fill:" + VERTEX_COLOURS[2] +
         "}"
         ".matrix path{stroke-linejoin:miter;stroke-width:1}"
         ".ends-differ{stroke:#222}.same-colour{stroke:#aaa}"
         ".no-edge{fill:#f4f4f4}.key-differ{fill:#222}.key-same{fill:#aaa}"
         ".legend .no-edge,.frame,.blocks{fill:none;stroke:#666;stroke-width:0.75}"
         ".caption{font-size:14px}.legend,.matrix-title{font-size:12px}"
         ".matrix-numbers{font-size:10px}"
         "</style>\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
}

// The edges on the circle, each kind one group of one path: the faint ones
// (ends of one colour) first, so that the strong ones lie on top.
std::string circleEdges(const problem::CheckedTest& test, const std::vector<Point>& at) {
  const int n = test.vertices;
  std::vector<std::pair<int, int>> strong, faint;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (test.adjacent[i][j])
        (test.colour[i] != test.colour[j] ? strong : faint).emplace_back(i, j);
    }
  }
  std::string svg = "<g class=\"monochromatic\">\n";
  if (!faint.empty()) svg += "<path d=\"" + edgePath(n, faint, at) + "\"/>\n";
  svg += "</g>\n<g class=\"bichromatic\">\n";
  if (!strong.empty()) svg += "<path d=\"" + edgePath(n, strong, at) + "\"/>\n";
  svg += "</g>\n";
  return svg;
}

// The vertices on the circle, filled with their colours, and their numbers
// on them: small for a dense test, so that its edges still show.
std::string circleVertices(const problem::CheckedTest& test, const std::vector<Point>& at) {
  const int n = test.vertices;
  const double radius = n <= 20 ? 14 : n <= 50 ? 10 : 7;
  const double fontSize = n <= 20 ? 12 : n <= 50 ? 9 : 6.5;
  std::string svg = "<g class=\"vertices\">\n";
  for (int i = 0; i < n; ++i) {
    svg += "<circle cx=\"" + std::to_string(at[i].x) + "\" cy=\"" + std::to_string(at[i].y) +
           "\" r=\"" + number(radius) + "\" class=\"colour" + std::to_string(test.colour[i]) +
           "\"/>\n";
  }
  svg +=
      "</g>\n<g class=\"numbers\" text-anchor=\"middle\" font-size=\"" + number(fontSize) + "\">\n";
  for (int i = 0; i < n; ++i) {
    svg += "<text x=\"" + std::to_string(at[i].x) + "\" y=\"" + number(at[i].y + fontSize * 0.35) +
           "\">" + std::to_string(i + 1) + "</text>\n";
  }
  svg += "</g>\n";
  return svg;
}

// Where the matrix lies: its rows, a cell's side and the matrix's, and its
// top left corner, in pixels.
struct MatrixPlace {
  int vertices;
  double cell, side, x0, y0;
};

MatrixPlace placeMatrix(int vertices) {
  const double cell = std::min(LARGEST_CELL, MATRIX_SIDE / vertices);
  const double side = cell * vertices;
  return {vertices, cell, side, MATRIX_X + (MATRIX_SIDE - side) / 2,
          MATRIX_Y + (MATRIX_SIDE - side) / 2};
}

// One path's data for the matrix's cells of one kind (edges whose ends differ
// in colour, or edges within one), in cell units: a horizontal stroke per run
// of such cells in a row.
std::string cellRuns(const problem::CheckedTest& test, const std::vector<int>& order,
                     bool endsDiffer) {
  const int n = test.vertices;
  std::string d;
  for (int r = 0; r < n; ++r) {
    const int u = order[r];
    // Whether the cell in column c is an edge of this kind.
    const auto ofKind = [&](int c) {
      const int v = order[c];
      return test.adjacent[u][v] && (test.colour[u] != test.colour[v]) == endsDiffer;
    };
    int end = -1;  // where this row's last run of the kind ended
    for (int c = 0; c < n;) {
      if (!ofKind(c)) {
        ++c;
        continue;
      }
      int run = 1;
      while (c + run < n && ofKind(c + run)) ++run;
      if (end < 0) {
        append(d, "M", std::to_string(c), " ", std::to_string(r), ".5");
      } else {
        append(d, "m", std::to_string(c - end), " 0");
      }
      append(d, "h", std::to_string(run));
      end = c + run;
      c += run;
    }
  }
  return d;
}

// The matrix's cells: one scaled group, a cell one unit, over a square of
// cells without an edge.
std::string matrixCells(const problem::CheckedTest& test, const std::vector<int>& order,
                        const MatrixPlace& m) {
  const std::string differ = cellRuns(test, order, true);
  const std::string same = cellRuns(test, order, false);
  std::string svg = "<g class=\"matrix\" transform=\"translate(" + number(m.x0) + ' ' +
                    number(m.y0) + ") scale(" + number(m.cell) + ")\">\n";
  svg += "<rect class=\"no-edge\" width=\"" + std::to_string(m.vertices) + "\" height=\"" +
         std::to_string(m.vertices) + "\"/>\n";
  if (!same.empty()) svg += "<path class=\"same-colour\" d=\"" + same + "\"/>\n";
  if (!differ.empty()) svg += "<path class=\"ends-differ\" d=\"" + differ + "\"/>\n";
  svg += "</g>\n";
  return svg;
}

// The frame and the lines between the colours' blocks, in pixels, so that
// their widths do not scale with the cells.
std::string matrixFrame(const std::vector<Block>& blocks, const MatrixPlace& m) {
  std::string lines;
  for (std::size_t b = 1; b < blocks.size(); ++b) {
    const double at = blocks[b].start * m.cell;
    append(lines, "M", number(m.x0 + at), " ", number(m.y0), "v", number(m.side), "M", number(m.x0),
           " ", number(m.y0 + at), "h", number(m.side));
  }
  std::string svg = "<rect class=\"frame\" x=\"" + number(m.x0) + "\" y=\"" + number(m.y0) +
                    "\" width=\"" + number(m.side) + "\" height=\"" + number(m.side) + "\"/>\n";
  if (!lines.empty()) svg += "<path class=\"blocks\" d=\"" + lines + "\"/>\n";
  return svg;
}

// The bands above and left of the matrix that tell each block's colour.
std::string colourBands(const std::vector<Block>& blocks, const MatrixPlace& m) {
  std::string svg = "<g class=\"bands\">\n";
  for (const Block& block : blocks) {
    const std::string colour = "\" class=\"colour" + std::to_string(block.colour) + "\"/>\n";
    const std::string length = number(block.length * m.cell);
    svg += "<rect x=\"" + number(m.x0 + block.start * m.cell) + "\" y=\"" +
           number(m.y0 - BAND_GAP - BAND) + "\" width=\"" + length + "\" height=\"" + number(BAND) +
           colour;
    svg += "<rect x=\"" + number(m.x0 - BAND_GAP - BAND) + "\" y=\"" +
           number(m.y0 + block.start * m.cell) + "\" width=\"" + number(BAND) + "\" height=\"" +
           length + colour;
  }
  svg += "</g>\n";
  return svg;
}

// The rows' and columns' vertex numbers, where the cells are large enough to
// read them.
std::string matrixNumbers(const std::vector<int>& order, const MatrixPlace& m) {
  if (m.cell < 16) return "";
  std::string svg = "<g class=\"matrix-numbers\">\n";
  for (int i = 0; i < m.vertices; ++i) {
    const std::string label = std::to_string(order[i] + 1);
    const double middle = (i + 0.5) * m.cell;
    svg += "<text x=\"" + number(m.x0 + middle) + "\" y=\"" + number(m.y0 - BAND_GAP - BAND - 4) +
           "\" text-anchor=\"middle\">" + label + "</text>";
    svg += "<text x=\"" + number(m.x0 - BAND_GAP - BAND - 4) + "\" y=\"" +
           number(m.y0 + middle + 4) + "\" text-anchor=\"end\">" + label + "</text>\n";
  }
  svg += "</g>\n";
  return svg;
}

// The adjacency matrix, rows and columns in colour order, so that each pair
// of colours is a block: the blocks on the diagonal hold the edges within a
// colour, the others those between two. A cell is one unit of a scaled
// group, and each kind of cell is one path of horizontal strokes, a stroke
// per run of cells of that kind in a row.
std::string matrixSvg(const problem::CheckedTest& test, const std::vector<int>& order,
                      const std::vector<Block>& blocks) {
  if (test.vertices == 0) return "";
  const MatrixPlace m = placeMatrix(test.vertices);
  return matrixCells(test, order, m) + matrixFrame(blocks, m) + colourBands(blocks, m) +
         matrixNumbers(order, m) + "<text class=\"matrix-title\" x=\"" + number(m.x0) + "\" y=\"" +
         number(m.y0 + m.side + 20) + "\">adjacency matrix, vertices in colour order</text>\n";
}

// Below the circle: what the test holds, and whether the answer agrees.
std::string caption(const problem::CheckedTest& test, std::string_view title,
                    std::optional<std::int64_t> answer) {
  const double y = CIRCLE + 20;
  std::string svg =
      "<text class=\"caption\" x=\"16\" y=\"" + number(y) + "\">" + xmlText(title) + ": " +
      plural(test.vertices, "vertex", "vertices") + ", " + plural(test.edges, "edge", "edges") +
      ", " + std::to_string(test.bichromaticEdges) + " with ends of different colours</text>\n";
  if (answer) {
    const std::string verdict = *answer == test.bichromaticEdges
                                    ? "answer " + std::to_string(*answer) + ": agrees"
                                    : "answer " + std::to_string(*answer) + ": does NOT agree";
    svg += "<text class=\"caption\" x=\"16\" y=\"" + number(y + 20) + "\">" + verdict + "</text>\n";
  }
  return svg;
}

// The legend along the bottom: swatches, not circles, so that every circle
// is a vertex. First the three colours.
std::string colourKeys() {
  std::string svg;
  for (int c = 0; c < 3; ++c) {
    const double x = 16 + c * 90;
    svg += "<rect x=\"" + number(x) + "\" y=\"" + number(LEGEND_BASELINE - 10) +
           "\" width=\"12\" height=\"12\" class=\"colour" + std::to_string(c + 1) + "\"/>";
    svg += "<text x=\"" + number(x + 18) + "\" y=\"" + number(LEGEND_BASELINE) + "\">colour " +
           std::to_string(c + 1) + "</text>\n";
  }
  return svg;
}

// Then each kind of edge as the circle draws it (a path, but no edge) and as
// the matrix does (a square).
std::string edgeKeys() {
  const struct {
    const char* line;
    const char* cell;
    const char* text;
    double x;
  } keys[] = {{"key-strong", "key-differ", "ends differ", 290},
              {"key-faint", "key-same", "same colour", 440},
              {nullptr, "no-edge", "no edge", 590}};
  std::string svg;
  for (const auto& key : keys) {
    double x = key.x;
    if (key.line) {
      svg += "<path class=\"" + std::string(key.line) + "\" d=\"M" + number(x) + ' ' +
             number(LEGEND_BASELINE - 4) + "h24\"/>";
      x += 30;
    }
    svg += "<rect x=\"" + number(x) + "\" y=\"" + number(LEGEND_BASELINE - 10) +
           "\" width=\"12\" height=\"12\" class=\"" + key.cell + "\"/><text x=\"" + number(x + 18) +
           "\" y=\"" + number(LEGEND_BASELINE) + "\">" + key.text + "</text>\n";
  }
  return svg;
}

}  // namespace

std::string xmlText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        default:
          out += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = text::utf8CharacterAt(text, i);
    // U+FFFE and U+FFFF are whole characters, but none that XML allows.
    const std::string_view character = text.substr(i, length);
    const bool allowed = character != "\xEF\xBF\xBE" && character != "\xEF\xBF\xBF";
    out += length > 0 && allowed ? character : "?";
    i += length > 0 ? length : 1;
  }
  return out;
}

std::string renderTestSvg(const problem::CheckedTest& test, std::string_view title,
                          std::optional<std::int64_t> answer) {
  const std::vector<int> order = colourOrder(test);
  const std::vector<Block> blocks = colourBlocks(test, order);
  const std::vector<Point> at = placeVertices(test, order, blocks.size(), CIRCLE / 2 - MARGIN);
  return documentStart(title) + styleSheet(test.edges) + circleEdges(test, at) +
         circleVertices(test, at) + matrixSvg(test, order, blocks) + caption(test, title, answer) +
         "<g class=\"legend\">\n" + colourKeys() + edgeKeys() + "</g>\n</svg>\n";
}

}  // namespace visualiser
