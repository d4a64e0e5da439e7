#include "visualiser/test_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "pcscreen/utf8.h"

namespace visualiser {
namespace {

constexpr double SIZE = 640;    // the drawing's width and height
constexpr double CAPTION = 84;  // below the drawing: the caption and the legend
constexpr double MARGIN = 36;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

struct Point {
  double x, y;
};

// The vertices on a circle, the first at the top, clockwise, in three arcs
// by colour with a gap between arcs: the edges whose ends differ in colour
// then run between arcs and the others stay within one, which keeps even a
// dense graph readable.
std::vector<Point> placeVertices(const validator::CheckedTest& test, double radius) {
  const int n = test.vertices;
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return test.colour[a] < test.colour[b]; });
  int groups = 0;
  for (int i = 0; i < n; ++i)
    groups += i == 0 || test.colour[order[i]] != test.colour[order[i - 1]];
  const double gap = groups > 1 ? 1.5 : 0;  // in vertex spacings
  const double slots = n + groups * gap;
  std::vector<Point> at(n);
  double slot = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && test.colour[order[i]] != test.colour[order[i - 1]]) slot += gap;
    const double angle = 2 * M_PI * slot / std::max(slots, 1.0) - M_PI / 2;
    at[order[i]] = {SIZE / 2 + radius * std::cos(angle), SIZE / 2 + radius * std::sin(angle)};
    slot += 1;
  }
  return at;
}

std::string plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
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
    const std::size_t length = pcscreen::utf8CharacterAt(text, i);
    if (length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

std::string renderTestSvg(const validator::CheckedTest& test, std::string_view title,
                          std::optional<std::int64_t> answer) {
  const int n = test.vertices;
  // Small vertices for a dense test, so that its edges still show.
  const double vertexRadius = n <= 20 ? 14 : n <= 50 ? 10 : 7;
  const double fontSize = n <= 20 ? 12 : n <= 50 ? 9 : 6.5;
  const double ring = SIZE / 2 - MARGIN;
  // Many edges are drawn thinner and lighter, so that they do not run into
  // one dark mass.
  const bool dense = test.edges > 150;
  const std::string strongWidth = dense ? "0.5" : "1.6";
  const std::string strongOpacity = dense ? "0.45" : "1";
  const std::string faintOpacity = dense ? "0.2" : "0.45";
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      number(SIZE) + "\" height=\"" + number(SIZE + CAPTION) + "\" viewBox=\"0 0 " + number(SIZE) +
      " " + number(SIZE + CAPTION) + "\" role=\"img\">\n";
  svg += "<title>" + xmlText(title) + "</title>\n";
  svg +=
      "<style>"
      "text{font-family:sans-serif;fill:#111}"
      ".bichromatic line{stroke:#222;stroke-width:" +
      strongWidth + ";stroke-opacity:" + strongOpacity +
      "}"
      ".monochromatic line{stroke:#999;stroke-width:0.6;stroke-opacity:" +
      faintOpacity +
      "}"
      ".key-strong{stroke:#222;stroke-width:1.6}"
      ".key-faint{stroke:#999;stroke-width:0.6;stroke-opacity:0.45}"
      ".vertices circle{stroke:#111;stroke-width:1}"
      ".colour1{fill:" +
      std::string(VERTEX_COLOURS[0]) + "}.colour2{fill:" + VERTEX_COLOURS[1] +
      "}.colour3{fill:" + VERTEX_COLOURS[2] +
      "}"
      ".caption{font-size:14px}.legend{font-size:12px}"
      "</style>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";

  const std::vector<Point> at = placeVertices(test, ring);
  std::string strong, faint;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!test.adjacent[i][j]) continue;
      std::string& group = test.colour[i] != test.colour[j] ? strong : faint;
      group += "<line x1=\"" + number(at[i].x) + "\" y1=\"" + number(at[i].y) + "\" x2=\"" +
               number(at[j].x) + "\" y2=\"" + number(at[j].y) + "\"/>\n";
    }
  }
  // The faint ones first, so that the strong ones lie on top.
  svg += "<g class=\"monochromatic\">\n" + faint + "</g>\n";
  svg += "<g class=\"bichromatic\">\n" + strong + "</g>\n";
  svg += "<g class=\"vertices\">\n";
  for (int i = 0; i < n; ++i) {
    svg += "<circle cx=\"" + number(at[i].x) + "\" cy=\"" + number(at[i].y) + "\" r=\"" +
           number(vertexRadius) + "\" class=\"colour" + std::to_string(test.colour[i]) + "\"/>\n";
  }
  svg +=
      "</g>\n<g class=\"numbers\" text-anchor=\"middle\" font-size=\"" + number(fontSize) + "\">\n";
  for (int i = 0; i < n; ++i) {
    svg += "<text x=\"" + number(at[i].x) + "\" y=\"" + number(at[i].y + fontSize * 0.35) + "\">" +
           std::to_string(i + 1) + "</text>\n";
  }
  svg += "</g>\n";

  std::string caption = plural(n, "vertex", "vertices") + ", " +
                        plural(test.edges, "edge", "edges") + ", " +
                        std::to_string(test.bichromaticEdges) + " with ends of different colours";
  std::string verdict;
  if (answer) {
    verdict = *answer == test.bichromaticEdges
                  ? "answer " + std::to_string(*answer) + ": agrees"
                  : "answer " + std::to_string(*answer) + ": does NOT agree";
  }
  const double y = SIZE + 20;
  svg += "<text class=\"caption\" x=\"16\" y=\"" + number(y) + "\">" + xmlText(title) + ": " +
         caption + "</text>\n";
  if (answer) {
    svg += "<text class=\"caption\" x=\"16\" y=\"" + number(y + 20) + "\">" + verdict + "</text>\n";
  }
  // The legend: swatches, not circles, so that every circle is a vertex.
  const double legend = SIZE + CAPTION - 16;
  svg += "<g class=\"legend\">\n";
  for (int c = 0; c < 3; ++c) {
    const double x = 16 + c * 90;
    svg += "<rect x=\"" + number(x) + "\" y=\"" + number(legend - 10) +
           "\" width=\"12\" height=\"12\" class=\"colour" + std::to_string(c + 1) + "\"/>";
    svg += "<text x=\"" + number(x + 18) + "\" y=\"" + number(legend) + "\">colour " +
           std::to_string(c + 1) + "</text>\n";
  }
  // Drawn as the edges are, but no edge: paths, not lines.
  svg += "<path class=\"key-strong\" d=\"M290 " + number(legend - 4) +
         "h30\"/><text x=\"326\" y=\"" + number(legend) + "\">ends differ</text>\n";
  svg += "<path class=\"key-faint\" d=\"M430 " + number(legend - 4) +
         "h30\"/><text x=\"466\" y=\"" + number(legend) + "\">same colour</text>\n";
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace visualiser
