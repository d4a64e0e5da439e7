// The pictures of tests, read back as XML: one circle per vertex; the edges
// decoded from the circle's paths, each in the group its colours put it in,
// and the cells decoded from the matrix, rows and columns in colour order,
// must be exactly the test's; the caption's numbers; nothing that reaches
// outside the file; and small enough for the densest tests. The judge's
// report page too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/process.h"
#include "visualiser/edge_trails.h"

using testing_support::run;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::TempDir;

namespace {

const std::string VISUALISE = VISUALISE_PATH;
const std::string TESTGEN = TESTGEN_PATH;
const std::string JUDGE = JUDGE_PATH;
const std::string SOLUTION = SOLUTION_PATH;
const std::string CHECKER = CHECKER_PATH;
const std::string XMLLINT = "/usr/bin/xmllint";

// Structure without the namespace prefix: //svg:circle in XPath 1.0 terms.
std::string element(const std::string& name) {
  return "*[local-name()='" + name + "']";
}

// What the README promises of a picture of any valid test.
constexpr std::size_t LARGEST_PICTURE = 150 * 1024;

// A graph as the test gives it, vertices counted from 0.
struct Graph {
  int n = 0;
  std::vector<std::vector<bool>> adjacent;
  std::vector<int> colour;
};

Graph makeGraph(int n, const std::function<bool(int, int)>& joined,
                const std::function<int(int)>& colour) {
  Graph g{n, std::vector<std::vector<bool>>(n, std::vector<bool>(n)), std::vector<int>(n)};
  for (int i = 0; i < n; ++i) {
    g.colour[i] = colour(i);
    for (int j = 0; j < i; ++j) g.adjacent[i][j] = g.adjacent[j][i] = joined(j, i);
  }
  return g;
}

// The test file of a graph, as testgen writes it.
std::string testFile(const Graph& g) {
  std::string text = std::to_string(g.n) + "\r\n";
  for (int i = 0; i < g.n; ++i) {
    for (int j = 0; j < g.n; ++j) text += g.adjacent[i][j] ? "1 " : "0 ";
    text += "\r\n";
  }
  text += "\r\n";
  for (int i = 0; i < g.n; ++i) text += std::to_string(g.colour[i]) + " ";
  return text + "\r\n";
}

Graph readGraph(const std::string& text) {
  std::istringstream in(text);
  Graph g;
  in >> g.n;
  g.adjacent.assign(g.n, std::vector<bool>(g.n));
  g.colour.resize(g.n);
  for (int i = 0; i < g.n; ++i) {
    for (int j = 0; j < g.n; ++j) {
      int cell = 0;
      in >> cell;
      g.adjacent[i][j] = cell == 1;
    }
  }
  for (int i = 0; i < g.n; ++i) in >> g.colour[i];
  return g;
}

// A path's data as its commands: each a letter and the numbers after it.
std::vector<std::pair<char, std::vector<double>>> pathCommands(const std::string& d) {
  std::vector<std::pair<char, std::vector<double>>> commands;
  for (std::size_t i = 0; i < d.size();) {
    const char c = d[i];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      commands.push_back({c, {}});
      ++i;
    } else if (c == ' ' || c == ',') {
      ++i;
    } else {
      std::size_t used = 0;
      const double value = std::stod(d.substr(i), &used);
      if (commands.empty()) {
        ADD_FAILURE() << "a number before the first command: " << d.substr(0, 40);
        return {};
      }
      commands.back().second.push_back(value);
      i += used;
    }
  }
  return commands;
}

using Edge = std::pair<int, int>;

// The edges a circle's path draws: moves, each followed by the points its
// lines run through (a lineto without its letter), every point a vertex's
// centre.
std::multiset<Edge> drawnEdges(const std::string& d, const std::map<Edge, int>& vertexAt) {
  std::multiset<Edge> edges;
  for (const auto& [command, numbers] : pathCommands(d)) {
    if (command != 'M' || numbers.size() < 4 || numbers.size() % 2 != 0) {
      ADD_FAILURE() << "not a move and lines: " << command << " with " << numbers.size();
      continue;
    }
    int previous = -1;
    for (std::size_t k = 0; k < numbers.size(); k += 2) {
      const auto at =
          vertexAt.find({static_cast<int>(numbers[k]), static_cast<int>(numbers[k + 1])});
      if (at == vertexAt.end()) {
        ADD_FAILURE() << "a point that is no vertex: " << numbers[k] << " " << numbers[k + 1];
        break;
      }
      if (previous >= 0) edges.insert(std::minmax(previous, at->second));
      previous = at->second;
    }
  }
  return edges;
}

// The cells a matrix path covers, as (row, column): runs drawn by moves (M,
// m) and horizontal lines (h) across the middle of a row of unit cells.
std::multiset<Edge> drawnCells(const std::string& d) {
  std::multiset<Edge> cells;
  double x = 0, y = 0;
  for (const auto& [command, numbers] : pathCommands(d)) {
    if ((command == 'M' || command == 'm') && numbers.size() == 2) {
      x = (command == 'M' ? 0 : x) + numbers[0];
      y = (command == 'M' ? 0 : y) + numbers[1];
    } else if (command == 'h' && numbers.size() == 1) {
      EXPECT_EQ(0.5, y - std::floor(y)) << "a run off the middle of its row";
      for (int c = 0; c < numbers[0]; ++c)
        cells.insert({static_cast<int>(y), static_cast<int>(x) + c});
      x += numbers[0];
    } else {
      ADD_FAILURE() << "an unexpected command " << command << " with " << numbers.size();
    }
  }
  return cells;
}

class VisualiserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(XMLLINT.c_str(), X_OK) != 0) GTEST_SKIP() << "xmllint is not installed";
  }
  // What an XPath expression gives on a file, through xmllint.
  std::string xpath(const std::string& file, const std::string& expression, bool html = false) {
    std::vector<std::string> arguments = {"--xpath", expression, file};
    if (html) arguments.insert(arguments.begin(), "--html");
    std::string value = run(XMLLINT, arguments).out;
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  std::string count(const std::string& file, const std::string& what, bool html = false) {
    return xpath(file, "count(" + what + ")", html);
  }
  // The values of one attribute of every element an expression finds.
  std::vector<std::string> attributes(const std::string& file, const std::string& what,
                                      const std::string& attribute) {
    const std::string listed = xpath(file, what + "/@" + attribute);
    const std::regex value(attribute + "=\"([^\"]*)\"");
    std::vector<std::string> values;
    for (auto it = std::sregex_iterator(listed.begin(), listed.end(), value);
         it != std::sregex_iterator(); ++it)
      values.push_back((*it)[1]);
    return values;
  }
  // Reads a picture back and holds it to the graph it was drawn from: every
  // vertex a circle in its colour, every edge drawn once in its group's one
  // path, every cell of the matrix in colour order the test's. Returns the
  // matrix's order as its row labels tell it, where it has them.
  std::vector<std::string> expectPictureOf(const Graph& g, const std::string& svg) {
    EXPECT_EQ(0, run(XMLLINT, {"--noout", svg}).exitStatus) << "not well-formed XML";
    EXPECT_EQ(std::to_string(g.n), count(svg, "//" + element("circle")));
    const std::string vertices = "//" + element("g") + "[@class='vertices']/" + element("circle");
    const std::vector<std::string> xs = attributes(svg, vertices, "cx"),
                                   ys = attributes(svg, vertices, "cy"),
                                   classes = attributes(svg, vertices, "class");
    std::map<Edge, int> vertexAt;
    for (int i = 0; i < g.n && i < static_cast<int>(xs.size()) && i < static_cast<int>(ys.size());
         ++i) {
      vertexAt[{std::stoi(xs[i]), std::stoi(ys[i])}] = i;
      EXPECT_EQ("colour" + std::to_string(g.colour[i]), classes.at(i)) << "vertex " << i + 1;
    }
    EXPECT_EQ(static_cast<std::size_t>(g.n), vertexAt.size()) << "two vertices at one place";

    std::multiset<Edge> strong, faint, differCells, sameCells;
    std::vector<int> order(g.n);
    for (int i = 0; i < g.n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return g.colour[a] < g.colour[b]; });
    for (int i = 0; i < g.n; ++i) {
      for (int j = 0; j < g.n; ++j) {
        const bool differ = g.colour[i] != g.colour[j];
        if (g.adjacent[i][j] && i < j) (differ ? strong : faint).insert({i, j});
      }
    }
    for (int r = 0; r < g.n; ++r) {
      for (int c = 0; c < g.n; ++c) {
        const int u = order[r], v = order[c];
        if (g.adjacent[u][v]) (g.colour[u] != g.colour[v] ? differCells : sameCells).insert({r, c});
      }
    }
    for (const auto& [group, edges] :
         {std::pair{"bichromatic", strong}, {"monochromatic", faint}}) {
      SCOPED_TRACE(group);
      const std::string paths =
          "//" + element("g") + "[@class='" + std::string(group) + "']/" + element("path");
      EXPECT_EQ(edges.empty() ? "0" : "1", count(svg, paths)) << "one path for all";
      EXPECT_EQ(edges, drawnEdges(xpath(svg, "string(" + paths + "/@d)"), vertexAt));
    }
    const std::string matrix = "//" + element("g") + "[@class='matrix']";
    EXPECT_EQ(g.n == 0 ? "0" : "1", count(svg, matrix));
    for (const auto& [kind, cells] :
         {std::pair{"ends-differ", differCells}, {"same-colour", sameCells}}) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(cells, drawnCells(xpath(svg, "string(" + matrix + "/" + element("path") +
                                                 "[@class='" + std::string(kind) + "']/@d)")));
    }
    std::vector<std::string> labels;
    const std::string rowLabels = "//" + element("g") + "[@class='matrix-numbers']/" +
                                  element("text") + "[@text-anchor='end']";
    const int labelled = std::stoi(count(svg, rowLabels));
    for (int k = 1; k <= labelled; ++k)
      labels.push_back(xpath(svg, "string((" + rowLabels + ")[" + std::to_string(k) + "])"));
    return labels;
  }
  TempDir dir;
};

TEST_F(VisualiserTest, DrawsEveryVertexEdgeAndCellWithTheRightCounts) {
  const struct {
    const char* what;
    std::string test;
    std::string answer;
    int bichromatic;
    std::string caption;
    std::vector<std::string> matrixOrder;  // the rows' vertex numbers
  } cases[] = {
      {"no vertices",
       "0\r\n\r\n\r\n",
       "0\r\n",
       0,
       "t.tst: 0 vertices, 0 edges, 0 with ends of different colours",
       {}},
      {"one vertex",
       "1\r\n0 \r\n\r\n2 \r\n",
       "0\r\n",
       0,
       "t.tst: 1 vertex, 0 edges, 0 with ends of different colours",
       {"1"}},
      {"a path, colours 1 1 2",
       "3\n0 1 0 \n1 0 1 \n0 1 0 \n\n1 1 2 \n",
       "1\n",
       1,
       "t.tst: 3 vertices, 2 edges, 1 with ends of different colours",
       {"1", "2", "3"}},
      {"a triangle of three colours",
       "3\n0 1 1 \n1 0 1 \n1 1 0 \n\n1 2 3 \n",
       "3\n",
       3,
       "t.tst: 3 vertices, 3 edges, 3 with ends of different colours",
       {"1", "2", "3"}},
      {"colours out of order: rows 2 4 | 3 | 1 5",
       "5\n0 1 0 1 1 \n1 0 1 1 0 \n0 1 0 0 1 \n1 1 0 0 0 \n1 0 1 0 0 \n\n3 1 2 1 3 \n",
       "4\n",
       4,
       "t.tst: 5 vertices, 6 edges, 4 with ends of different colours",
       {"2", "4", "3", "1", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("t.tst", c.test);
    dir.write("t.ans", c.answer);
    RunOptions options;
    options.standardOutputFile = dir.file("t.svg");
    RunResult r = run(VISUALISE, {dir.file("t.tst"), dir.file("t.ans")}, options);
    ASSERT_EQ(0, r.exitStatus) << r.err;
    const std::string svg = dir.file("t.svg");
    EXPECT_EQ(c.matrixOrder, expectPictureOf(readGraph(c.test), svg));
    EXPECT_EQ(c.caption, xpath(svg, "string(//" + element("text") + "[@class='caption'][1])"));
    EXPECT_EQ("answer " + std::to_string(c.bichromatic) + ": agrees",
              xpath(svg, "string(//" + element("text") + "[@class='caption'][2])"));
  }
  dir.write("wrong.ans", "7\r\n");
  RunOptions options;
  options.standardOutputFile = dir.file("t.svg");
  ASSERT_EQ(0, run(VISUALISE, {dir.file("t.tst"), dir.file("wrong.ans")}, options).exitStatus);
  EXPECT_EQ("answer 7: does NOT agree",
            xpath(dir.file("t.svg"), "string(//" + element("text") + "[@class='caption'][2])"));
}

// The densest tests of 100 vertices, the worst for the picture's size: the
// complete graph (the most edges), a graph whose matrix alternates in every
// row (the most runs of cells), random ones. Each stays under the promised
// size and still draws every edge and cell.
TEST_F(VisualiserTest, EveryDenseTestOfTheLargestSizeGivesASmallExactPicture) {
  std::uint32_t seed = 1;
  const auto draw = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  const auto cycle = [](int i) { return i % 3 + 1; };
  const auto one = [](int) { return 1; };
  const auto all = [](int, int) { return true; };
  const auto alternate = [](int i, int j) { return (i + j) % 2 == 1; };
  const struct {
    const char* what;
    Graph graph;
  } cases[] = {
      {"complete, one colour", makeGraph(100, all, one)},
      {"complete, colours in turn", makeGraph(100, all, cycle)},
      {"every row alternates, one colour", makeGraph(100, alternate, one)},
      {"every row alternates, colours in turn", makeGraph(100, alternate, cycle)},
      {"random, nine edges in ten", makeGraph(
                                        100, [&](int, int) { return draw() % 10 != 0; },
                                        [&](int) { return static_cast<int>(draw() % 3) + 1; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("dense.tst", testFile(c.graph));
    RunOptions options;
    options.standardOutputFile = dir.file("dense.svg");
    ASSERT_EQ(0, run(VISUALISE, {dir.file("dense.tst")}, options).exitStatus);
    EXPECT_LT(dir.read("dense.svg").size(), LARGEST_PICTURE);
    expectPictureOf(c.graph, dir.file("dense.svg"));
  }
}

// The trails a picture draws its edges by: every edge once, in as few
// trails as the graph allows (half its odd vertices per part, else one).
TEST(EdgeTrails, CoverEveryEdgeOnceInTheFewestTrails) {
  const struct {
    const char* what;
    int vertices;
    std::vector<Edge> edges;
    std::size_t trails;
  } cases[] = {
      {"no edges", 3, {}, 0},
      {"a path", 4, {{0, 1}, {1, 2}, {2, 3}}, 1},
      {"a triangle", 3, {{0, 1}, {1, 2}, {0, 2}}, 1},
      {"a star of three", 4, {{0, 1}, {0, 2}, {0, 3}}, 2},
      {"the complete graph of four", 4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}, 2},
      {"two triangles apart", 6, {{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}}, 2},
      {"a triangle and a lone edge", 5, {{0, 1}, {1, 2}, {0, 2}, {3, 4}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::vector<int>> trails = visualiser::coverByTrails(c.vertices, c.edges);
    EXPECT_EQ(c.trails, trails.size());
    std::multiset<Edge> walked;
    for (const std::vector<int>& trail : trails) {
      for (std::size_t k = 1; k < trail.size(); ++k)
        walked.insert(std::minmax(trail[k - 1], trail[k]));
    }
    EXPECT_EQ(std::multiset<Edge>(c.edges.begin(), c.edges.end()), walked);
  }
}

TEST_F(VisualiserTest, ATestTheValidatorRejectsGetsAReasonNotAPicture) {
  dir.write("bad.tst", "3\r\n0 1 0 \r\n0 0 1 \r\n");
  RunResult r = run(VISUALISE, {dir.file("bad.tst")});
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("visualise: " + dir.file("bad.tst") +
                " is not a test: line 3, column 1: the matrix is not symmetric: row 2, column 1 "
                "is 0 but row 1, column 2 is 1\n",
            r.err);
  EXPECT_EQ(2, run(VISUALISE, {dir.file("absent.tst")}).exitStatus);
}

// The largest test: small, self-contained, with a name that could break XML.
TEST_F(VisualiserTest, TheLargestPictureIsSmallAndSelfContained) {
  RunOptions generate;
  generate.workingDirectory = dir.path();
  generate.standardInput = "100\n";
  ASSERT_EQ(0, run(TESTGEN, {}, generate).exitStatus);
  ::rename(dir.file("x_1.tst").c_str(), dir.file("a&b<\x01>.tst").c_str());
  RunOptions options;
  options.standardOutputFile = dir.file("big.svg");
  ASSERT_EQ(0, run(VISUALISE, {dir.file("a&b<\x01>.tst")}, options).exitStatus);
  const std::string svg = dir.read("big.svg");
  EXPECT_LT(svg.size(), LARGEST_PICTURE);
  expectPictureOf(readGraph(dir.read("a&b<\x01>.tst")), dir.file("big.svg"));
  for (const char* outside : {"<script", "href", "url(", "@import", "<image", "<foreignObject"}) {
    EXPECT_EQ(std::string::npos, svg.find(outside)) << outside;
  }
  EXPECT_NE(std::string::npos, svg.find("a&amp;b&lt;?&gt;.tst"));
}

// A name may hold characters that UTF-8 spells but XML forbids (U+FFFE,
// U+FFFF): the picture stays XML.
TEST_F(VisualiserTest, ANameXmlForbidsStillGivesXml) {
  const std::string name = "t\xEF\xBF\xBE\xEF\xBF\xBFu.tst";
  dir.write(name, "2\r\n0 1 \r\n1 0 \r\n\r\n1 2 \r\n");
  RunOptions options;
  options.standardOutputFile = dir.file("named.svg");
  ASSERT_EQ(0, run(VISUALISE, {dir.file(name)}, options).exitStatus);
  EXPECT_EQ(0, run(XMLLINT, {"--noout", dir.file("named.svg")}).exitStatus) << "not XML";
  EXPECT_NE(std::string::npos, dir.read("named.svg").find("t??u.tst"));
}

TEST_F(VisualiserTest, TheJudgesReportIsOnePageWithEveryRowAndPicture) {
  ::mkdir(dir.file("tests").c_str(), 0755);
  RunOptions generate;
  generate.workingDirectory = dir.file("tests");
  generate.standardInput = "20\n3\n";
  ASSERT_EQ(0, run(TESTGEN, {}, generate).exitStatus);
  dir.write("tests/x_2.ans", "99\r\n");  // one wrong answer file: a WA row
  RunResult r = run(JUDGE, {"--checker", CHECKER, "--html", dir.file("report.html"),
                            dir.file("tests"), "--", SOLUTION});
  EXPECT_EQ(1, r.exitStatus) << r.err;
  const std::string page = dir.file("report.html");
  const std::string html = dir.read("report.html");
  EXPECT_EQ(0, run(XMLLINT, {"--html", "--noout", page}).exitStatus);
  EXPECT_EQ("9", count(page, "//tbody/tr", true));
  EXPECT_EQ("9", count(page, "//img[@class='thumbnail']", true));
  EXPECT_EQ("1", count(page, "//tr[@class='rejected']", true));
  EXPECT_EQ("WA", xpath(page, "string(//tbody/tr[2]//span[@class='verdict'])", true));
  EXPECT_NE(std::string::npos, html.find("9 tests: 8 ok, 1 WA - NOT accepted"));
  EXPECT_EQ(std::string::npos, html.find("<script"));
  // Nothing outside the page: every source and link is inside it.
  const std::regex reference("(src|href)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), reference);
       it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[2];
    EXPECT_TRUE(target.rfind("data:image/svg+xml;base64,", 0) == 0 || target.rfind("#", 0) == 0)
        << target.substr(0, 60);
  }
}

}  // namespace
