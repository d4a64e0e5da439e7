/*
 * Reads a test from text, checks it and counts the edges that join two colours. One tokeniser
 * walks the text once, so size, matrix and colours must be taken in that order. A check that fails
 * returns at once with a message, its positions counted from 1, and the counting starts only when
 * the whole test has passed.
 */
#include "solution/count_edges.h"

#include <cstdio>
#include <vector>

#include "checklib/parse_integer.h"
#include "problem/problem_facts.h"

namespace solution {
namespace {

using problem::MAX_VERTICES;

// Hands out blank-separated pieces as views into the text given, which must outlive them. Line
// breaks count as blanks, so how the matrix is split into lines goes unchecked.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}
  // The next token, or empty at the end.
  std::string_view next() {
    while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
    const std::size_t start = at_;
    while (at_ < text_.size() && !isBlank(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  std::string_view text_;
  std::size_t at_ = 0;
};

Counted problem(std::string text) {
  return {false, 0, std::move(text)};
}

}  // namespace

bool readStandardInput(std::string& bytes) {
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, n);
  // fread gives 0 both at the end and on an error; ferror tells them apart.
  return !std::ferror(stdin);
}

Counted countDifferentColourEdges(std::string_view test) {
  Tokens tokens(test);
  const std::string_view sizeToken = tokens.next();
  if (sizeToken.empty()) return problem("the test is empty");
  const auto size = checklib::parseInteger(sizeToken);
  if (!size.valid) return problem("the number of vertices is not an integer");
  // Checked before the matrix is allocated, as its memory grows with the square of the size.
  if (size.value > MAX_VERTICES)
    return problem("more than " + std::to_string(MAX_VERTICES) + " vertices");
  const int n = size.value > 0 ? size.value : 0;

  std::vector<std::vector<int>> adjacency(static_cast<std::size_t>(n),
                                          std::vector<int>(static_cast<std::size_t>(n)));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const std::string_view cell = tokens.next();
      // Also catches an input that ends early, since an empty token equals neither; cell[0] below
      // is then a digit.
      if (cell != "0" && cell != "1") {
        return problem("matrix row " + std::to_string(i + 1) + ", column " + std::to_string(j + 1) +
                       ": expected 0 or 1");
      }
      adjacency[i][j] = cell[0] - '0';
    }
  }
  for (int i = 0; i < n; ++i) {
    if (adjacency[i][i] != 0) return problem("vertex " + std::to_string(i + 1) + " has a loop");
    for (int j = 0; j < i; ++j) {
      if (adjacency[i][j] != adjacency[j][i]) {
        return problem("the matrix is not symmetric at " + std::to_string(i + 1) + ", " +
                       std::to_string(j + 1));
      }
    }
  }
  std::vector<int> colour(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string_view c = tokens.next();
    if (c != "1" && c != "2" && c != "3") {
      return problem("colour of vertex " + std::to_string(i + 1) + ": expected 1, 2 or 3");
    }
    colour[i] = c[0] - '0';
  }
  if (!tokens.next().empty()) return problem("more data after the colours");

  std::int32_t edges = 0;
  for (int i = 0; i < n; ++i) {
    // Each pair is visited once, with j below i; a true condition adds 1.
    for (int j = 0; j < i; ++j) edges += adjacency[i][j] == 1 && colour[i] != colour[j];
  }
  return {true, edges, ""};
}

}  // namespace solution
