/*
 * Checks the bytes of a test or of an answer against the exact format, and yields either the
 * parsed graph or number, or the first place where the bytes depart from it. Both checks drive one
 * forward-only reader through the expected layout. A fault once recorded stays, and the reader's
 * expecting steps then do nothing, so a check can run several steps in a row and ask only
 * afterwards whether one failed. The graph and its edge counts are filled in after the whole text
 * has passed.
 */
#include "problem/test_format.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "problem/problem_facts.h"

namespace problem {
namespace {

// Reads the bytes in order, knowing the line and column of each, and turns
// the first departure from the format into a Fault.
class Reader {
 public:
  // The reader holds a view, not a copy, so the bytes must outlive it.
  explicit Reader(std::string_view bytes, LineEnds lineEnds = LineEnds::crlfOrLf)
      : bytes_(bytes), lfOnly_(lineEnds == LineEnds::lfOnly) {
    if (lfOnly_) crlf_ = false;
  }

  bool failed() const { return fault_.has_value(); }
  // Call only once failed() is true: an empty optional is dereferenced otherwise.
  const Fault& fault() const { return *fault_; }
  bool atEnd() const { return at_ == bytes_.size(); }
  // The cast keeps bytes from 0x80 up positive where char is signed; without it 0xFF would read as
  // -1, the mark of the end.
  int peek() const { return atEnd() ? -1 : static_cast<unsigned char>(bytes_[at_]); }

  // Describes the byte at the current position, so call it before that byte is taken.
  void fail(const std::string& expected) {
    if (failed()) return;
    fault_ = Fault{line_, column_, "expected " + expected + ", found " + found()};
  }
  // Checks no bound: the caller must have peeked at a real byte first.
  void take() {
    ++at_;
    ++column_;
  }
  // One byte that must be exactly c.
  bool expect(char c, const std::string& what) {
    if (failed()) return false;
    if (peek() != static_cast<unsigned char>(c)) {
      fail(what);
      return false;
    }
    take();
    return true;
  }
  // A line end in the style of the file, fixed by its first line end.
  bool expectLineEnd() {
    if (failed()) return false;
    // A CR settles the style only with an LF right behind it; the bound on at_ + 1 keeps a CR that
    // ends the file from being read past.
    if (!crlf_) {
      if (peek() == '\n') {
        crlf_ = false;
      } else if (peek() == '\r' && at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '\n') {
        crlf_ = true;
      } else {
        fail("a line end (CR LF or LF)");
        return false;
      }
    }
    if (*crlf_) {
      if (peek() == '\n') {
        fail("CR LF, as the first line ends");
        return false;
      }
      if (!expect('\r', "a line end (CR LF)") || !expect('\n', "LF after CR")) return false;
    } else {
      if (peek() == '\r') {
        fail(lfOnly_ ? "LF alone (a package's tests have no CR)"
                     : "LF alone, as the first line ends");
        return false;
      }
      if (!expect('\n', "a line end (LF)")) return false;
    }
    ++line_;
    column_ = 1;
    return true;
  }
  // A number without sign or leading zeros, of at most digits digits.
  std::optional<std::int64_t> number(const std::string& what, int digits) {
    if (failed()) return std::nullopt;
    if (peek() < '0' || peek() > '9') {
      fail(what);
      return std::nullopt;
    }
    // Kept because take() moves the column on, while the faults below point at the number's first
    // digit.
    const std::size_t startColumn = column_;
    std::int64_t value = 0;
    int count = 0;
    while (peek() >= '0' && peek() <= '9') {
      // One zero is a number, but a digit after it is not: "0" passes and "07" stops at the 7.
      if (count == 1 && value == 0) {
        fault_ = Fault{line_, startColumn, what + " has a leading zero"};
        return std::nullopt;
      }
      // Tested before the digit is added, so value stays below ten to the power of digits and
      // cannot overflow for the small limits used here.
      if (++count > digits) {
        fault_ = Fault{line_, startColumn, what + " has too many digits"};
        return std::nullopt;
      }
      value = value * 10 + (peek() - '0');
      take();
    }
    return value;
  }
  void faultAt(std::size_t line, std::size_t column, std::string message) {
    if (!failed()) fault_ = Fault{line, column, std::move(message)};
  }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::string found() const {
    if (atEnd()) return "the end of the file";
    const int c = peek();
    if (c == '\r') return "CR";
    if (c == '\n') return "LF";
    if (c == ' ') return "a space";
    if (c == '\t') return "TAB";
    if (c > ' ' && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", c);
    return text;
  }

  std::string_view bytes_;
  bool lfOnly_ = false;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 1;
  std::optional<bool> crlf_;  // unknown until the first line end
  std::optional<Fault> fault_;
};

// Both files open with a bounded number: a value above its bound is a
// fault at the file's first byte.
void faultIfAbove(Reader& in, const std::optional<std::int64_t>& value, std::int64_t most,
                  const std::string& what) {
  // The digit limit alone is too loose: three digits let 101 to 999 through for a bound of 100. No
  // value means a fault is already recorded.
  if (value && *value > most) {
    in.faultAt(1, 1,
               what + " is " + std::to_string(*value) + ", more than " + std::to_string(most));
  }
}

CheckedTest invalid(const Fault& fault) {
  CheckedTest result;
  result.fault = fault;
  return result;
}

}  // namespace

CheckedTest checkTest(std::string_view bytes, LineEnds lineEnds) {
  Reader in(bytes, lineEnds);
  CheckedTest result;
  const auto size = in.number("the number of vertices (0 to " + std::to_string(MAX_VERTICES) + ")",
                              MAX_VERTICES_DIGITS);
  faultIfAbove(in, size, MAX_VERTICES, "the number of vertices");
  in.expectLineEnd();
  // Must come before size is dereferenced and the matrix allocated; past it n is 0 to 100.
  if (in.failed()) return invalid(in.fault());
  const int n = static_cast<int>(*size);

  std::vector<std::vector<char>> cell(n, std::vector<char>(n));
  for (int i = 0; i < n && !in.failed(); ++i) {
    for (int j = 0; j < n && !in.failed(); ++j) {
      // Taken before the cell is consumed, so that a fault found afterwards still points at the
      // cell.
      const std::size_t line = in.line(), column = in.column();
      const int c = in.peek();
      if (c != '0' && c != '1') {
        in.fail("a cell, 0 or 1");
        break;
      }
      in.take();
      cell[i][j] = static_cast<char>(c);
      if (i == j && c == '1') {
        in.faultAt(line, column, "vertex " + std::to_string(i + 1) + " has an edge to itself");
      } else if (j < i && cell[j][i] != c) {
        in.faultAt(line, column,
                   "the matrix is not symmetric: row " + std::to_string(i + 1) + ", column " +
                       std::to_string(j + 1) + " is " + static_cast<char>(c) + " but row " +
                       std::to_string(j + 1) + ", column " + std::to_string(i + 1) + " is " +
                       cell[j][i]);
      }
      in.expect(' ', "a space after the cell");
    }
    in.expectLineEnd();
  }
  // With n = 0 both loops are skipped, yet the empty line and the colour line still need their
  // ends, so the smallest test is "0" and three line ends.
  in.expectLineEnd();  // the empty line
  std::vector<int> colour(n);
  for (int i = 0; i < n && !in.failed(); ++i) {
    const int c = in.peek();
    if (c < '1' || c > '3') {
      in.fail("a colour, 1, 2 or 3");
      break;
    }
    in.take();
    colour[i] = c - '0';
    in.expect(' ', "a space after the colour");
  }
  in.expectLineEnd();
  if (!in.failed() && !in.atEnd()) in.fail("the end of the file after the colour line");
  if (in.failed()) return invalid(in.fault());

  result.valid = true;
  result.vertices = n;
  result.colour = colour;
  result.adjacent.assign(n, std::vector<bool>(n));
  for (int i = 0; i < n; ++i) {
    // Going only below the diagonal counts each edge once. A triangle coloured 1, 1, 2 gives 3
    // edges, 2 of them bichromatic.
    for (int j = 0; j < i; ++j) {
      if (cell[i][j] != '1') continue;
      result.adjacent[i][j] = result.adjacent[j][i] = true;
      ++result.edges;
      if (colour[i] != colour[j]) ++result.bichromaticEdges;
    }
  }
  return result;
}

CheckedAnswer checkAnswer(std::string_view bytes) {
  Reader in(bytes);
  // No test has more edges than the complete graph of the largest.
  const auto value = in.number("the number of edges", MAX_ANSWER_DIGITS);
  faultIfAbove(in, value, MAX_ANSWER, "the number of edges");
  in.expectLineEnd();
  if (!in.failed() && !in.atEnd()) in.fail("the end of the file after the number");
  // Returns before value is dereferenced, since it is empty when no number could be read.
  if (in.failed()) return {false, in.fault(), 0};
  return {true, {}, *value};
}

std::string describe(const Fault& fault) {
  return "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) + ": " +
         fault.message;
}

}  // namespace problem
