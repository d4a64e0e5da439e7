// libFuzzer target: the test format as validate reads it. The bytes are
// read as a test under both line-end rules and as an answer file; and a test
// drawn from them is written as testgen writes it and read back.
//
// What is accepted must be exactly what testgen writes for the graph that
// was read (with LF for CR LF when the first line ends in LF alone), with
// sizes in range; LF alone must accept what the other rule accepts of a file
// without CR, and nothing else. What is refused must name a byte of the file
// (or its end) on the line it names, and that fault must be the first: the
// bytes well after it cannot change it. Every test testgen could write, and
// every answer, is accepted as what was written; with a few bytes changed,
// each is refused or is what testgen writes.
//
// Input layout: the bytes themselves; for the drawn test, byte 0 gives the
// number of vertices (modulo 101, at most an eighth of the input's length),
// its bit 7 the line ends (LF alone when set), and the bits of the rest,
// used over and over, the cells below the diagonal and the colours; its
// last bytes give the edits (see edits()).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "problem/problem_facts.h"
#include "problem/test_format.h"
#include "testgen/graph.h"

using fuzzing::require;
using problem::CheckedAnswer;
using problem::CheckedTest;
using problem::Fault;
using problem::LineEnds;

namespace {

// The bytes with every CR LF as LF.
std::string withLf(std::string_view crlf) {
  std::string text;
  for (std::size_t i = 0; i < crlf.size(); ++i) {
    if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
    text += crlf[i];
  }
  return text;
}

// Whether the first line end of the bytes is LF alone.
bool firstLineEndIsLf(std::string_view bytes) {
  const std::size_t lf = bytes.find('\n');
  return lf != std::string_view::npos && (lf == 0 || bytes[lf - 1] != '\r');
}

// The bytes testgen writes for the graph, line ends as the file has them.
std::string rendered(const testgen::Graph& graph, bool lf) {
  const std::string crlf =
      testgen::sizeLine(graph) + testgen::matrixLines(graph) + "\r\n" + testgen::colourLine(graph);
  return lf ? withLf(crlf) : crlf;
}

testgen::Graph& graphOf(const CheckedTest& test) {
  static auto graph = std::make_unique<testgen::Graph>();
  *graph = testgen::Graph{};
  graph->vertexCount = test.vertices;
  for (int i = 0; i < test.vertices; ++i) {
    for (int j = 0; j < test.vertices; ++j) graph->adjacency[i + 1][j + 1] = test.adjacent[i][j];
    graph->vertexColour[i + 1] = static_cast<std::int16_t>(test.colour[i]);
  }
  return *graph;
}

// The byte the fault names, counted from 0: line N starts after the file's
// (N-1)th LF. None past the end of the file or of the line it names.
std::size_t offsetOf(std::string_view bytes, const Fault& fault) {
  require(fault.line >= 1 && fault.column >= 1 && !fault.message.empty());
  std::size_t start = 0;
  for (std::size_t line = 1; line < fault.line; ++line) {
    const std::size_t lf = bytes.find('\n', start);
    require(lf != std::string_view::npos);
    start = lf + 1;
  }
  const std::size_t at = start + fault.column - 1;
  const std::size_t lf = bytes.find('\n', start);
  require(at <= (lf == std::string_view::npos ? bytes.size() : lf));
  return at;
}

bool sameFault(const Fault& a, const Fault& b) {
  return a.line == b.line && a.column == b.column && a.message == b.message;
}

// A fault is found at most a few bytes after the byte it names (the last
// digit of a number too long), so the bytes after those cannot change it.
constexpr std::size_t LOOKAHEAD = 8;

std::string withTailChanged(std::string_view bytes, std::size_t at) {
  return std::string(bytes.substr(0, at + LOOKAHEAD)) + "\x01";
}

void checkRead(std::string_view bytes, LineEnds lineEnds) {
  const CheckedTest test = problem::checkTest(bytes, lineEnds);
  if (!test.valid) {
    const std::size_t at = offsetOf(bytes, test.fault);
    require(problem::describe(test.fault)
                .rfind("line " + std::to_string(test.fault.line) + ", column " +
                           std::to_string(test.fault.column) + ": ",
                       0) == 0);
    if (bytes.size() > at + LOOKAHEAD) {
      const CheckedTest other = problem::checkTest(withTailChanged(bytes, at), lineEnds);
      require(!other.valid && sameFault(other.fault, test.fault));
    }
    return;
  }
  const int n = test.vertices;
  require(n >= 0 && n <= problem::MAX_VERTICES);
  require(test.adjacent.size() == static_cast<std::size_t>(n) &&
          test.colour.size() == static_cast<std::size_t>(n));
  std::int64_t edges = 0, bichromatic = 0;
  for (int i = 0; i < n; ++i) {
    require(test.adjacent[i].size() == static_cast<std::size_t>(n) && !test.adjacent[i][i]);
    require(test.colour[i] >= 1 && test.colour[i] <= 3);
    for (int j = 0; j < i; ++j) {
      require(test.adjacent[i][j] == test.adjacent[j][i]);
      if (!test.adjacent[i][j]) continue;
      ++edges;
      if (test.colour[i] != test.colour[j]) ++bichromatic;
    }
  }
  require(test.edges == edges && test.bichromaticEdges == bichromatic);
  require(test.edges <= problem::MAX_ANSWER);
  require(rendered(graphOf(test), firstLineEndIsLf(bytes)) == bytes);
}

void checkAnswerRead(std::string_view bytes) {
  const CheckedAnswer answer = problem::checkAnswer(bytes);
  if (!answer.valid) {
    const std::size_t at = offsetOf(bytes, answer.fault);
    if (bytes.size() > at + LOOKAHEAD) {
      const CheckedAnswer other = problem::checkAnswer(withTailChanged(bytes, at));
      require(!other.valid && sameFault(other.fault, answer.fault));
    }
    return;
  }
  require(answer.value >= 0 && answer.value <= problem::MAX_ANSWER);
  const std::string line = testgen::answerLine(static_cast<std::int32_t>(answer.value));
  require(bytes == line || bytes == withLf(line));
}

void checkBoth(std::string_view bytes) {
  checkRead(bytes, LineEnds::crlfOrLf);
  checkRead(bytes, LineEnds::lfOnly);
  const bool either = problem::checkTest(bytes, LineEnds::crlfOrLf).valid;
  const bool lfOnly = problem::checkTest(bytes, LineEnds::lfOnly).valid;
  require(lfOnly == (either && bytes.find('\r') == std::string_view::npos));
}

// The text with the edits the input's last bytes give, three bytes each, as
// many as byte 1 says (modulo 4): a place (two bytes) and a byte that
// replaces the one there, or is added at the end, or (0xFF) removes it.
std::string edits(const std::uint8_t* data, std::size_t size, std::string text) {
  const std::size_t count = size < 2 ? 0 : std::min<std::size_t>(data[1] % 4, size / 3);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t* edit = data + size - 3 * (k + 1);
    const std::size_t at = (std::size_t{edit[0]} << 8 | edit[1]) % (text.size() + 1);
    if (at == text.size()) {
      text += static_cast<char>(edit[2]);
    } else if (edit[2] == 0xFF) {
      text.erase(at, 1);
    } else {
      text[at] = static_cast<char>(edit[2]);
    }
  }
  return text;
}

// A test drawn from the bytes, as testgen would write it, read back; then
// the test and its answer with a few bytes changed.
void checkDrawn(const std::uint8_t* data, std::size_t size) {
  static auto graph = std::make_unique<testgen::Graph>();
  *graph = testgen::Graph{};
  // Small inputs draw small tests, so that most runs stay quick.
  const int n = size == 0 ? 0
                          : static_cast<int>(std::min<std::size_t>(
                                data[0] % (problem::MAX_VERTICES + 1), size / 8));
  std::size_t bit = 0;
  auto next = [&](int bits) {
    int value = 0;
    for (int k = 0; k < bits; ++k, ++bit) {
      const std::size_t byte = size <= 1 ? 0 : 1 + bit / 8 % (size - 1);
      value = value << 1 | (size <= 1 ? 0 : data[byte] >> bit % 8 & 1);
    }
    return value;
  };
  graph->vertexCount = n;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j < i; ++j) {
      graph->adjacency[i][j] = graph->adjacency[j][i] = static_cast<std::uint8_t>(next(1));
    }
    graph->vertexColour[i] = static_cast<std::int16_t>(1 + next(2) % 3);
  }
  const bool lf = size > 0 && (data[0] & 0x80) != 0;
  const std::string bytes = rendered(*graph, lf);
  const CheckedTest test = problem::checkTest(bytes, lf ? LineEnds::lfOnly : LineEnds::crlfOrLf);
  require(test.valid && test.vertices == n);
  require(rendered(graphOf(test), lf) == bytes);
  require(test.bichromaticEdges == testgen::countEdges(*graph));
  const std::string answer = testgen::answerLine(testgen::countEdges(*graph));
  const CheckedAnswer read = problem::checkAnswer(lf ? withLf(answer) : answer);
  require(read.valid && read.value == test.bichromaticEdges);

  // The same files with a few bytes changed: refused, or what testgen
  // writes.
  const std::string edited = edits(data, size, bytes);
  checkBoth(edited);
  checkAnswerRead(edits(data, size, lf ? withLf(answer) : answer));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkBoth(bytes);
  checkAnswerRead(bytes);
  checkDrawn(data, size);
  return 0;
}
