/*
 * Runs the nine tests in turn: asks for a size, draws a graph, writes the test file and then its
 * answer file. File and console operations go through small helpers that, on failure, stop the
 * process with the error's number and the location their caller passed. The code after a helper
 * call therefore runs only when the call succeeded.
 */
#include "testgen/generator.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "testgen/buffered_file.h"
#include "testgen/graph.h"
#include "testgen/random_source.h"
#include "testgen/runtime_error.h"
#include "testgen/size_reader.h"

namespace testgen {
namespace {

// Every statement that can fail has a location of its own.
constexpr CodeLocation CREATE_TEST{0x0001, 0x0010};
constexpr CodeLocation WRITE_PROMPT{0x0001, 0x0020};
constexpr CodeLocation READ_SIZE{0x0001, 0x0030};
constexpr CodeLocation CHECK_SIZE{0x0001, 0x0038};
constexpr CodeLocation WRITE_SIZE_NOTICE{0x0001, 0x003C};
constexpr CodeLocation WRITE_SIZE{0x0001, 0x0040};
constexpr CodeLocation WRITE_MATRIX{0x0001, 0x0050};
constexpr CodeLocation WRITE_EMPTY_LINE{0x0001, 0x0060};
constexpr CodeLocation WRITE_COLOURS{0x0001, 0x0070};
constexpr CodeLocation CLOSE_TEST{0x0001, 0x0080};
constexpr CodeLocation CREATE_ANSWER{0x0001, 0x0090};
constexpr CodeLocation WRITE_ANSWER{0x0001, 0x00A0};
constexpr CodeLocation CLOSE_ANSWER{0x0001, 0x00B0};
constexpr CodeLocation FLUSH_OUTPUT{0x0001, 0x00C0};

class Generator {
 public:
  explicit Generator(GeneratorServices& services) : s_(services), sizes_(services.in) {}

  [[noreturn]] void run() {
    for (char label = '1'; label <= '9'; ++label) runTest(label);
    // Flushed before the exit, which writes out nothing buffered; a failure this late still gets
    // its own location.
    if (!s_.out.flush()) stop(runtimeErrorNumber(s_.out.error()), FLUSH_OUTPUT);
    s_.exit.exit(0);
    std::abort();  // unreachable: a virtual call loses the attribute
  }

 private:
  [[noreturn]] void stop(int number, CodeLocation location) {
    stopWithRuntimeError(s_.out, s_.exit, number, location);
  }

  // With no file made there is no object to ask, so the error comes back through the out
  // parameter.
  BufferedFile create(const std::string& name, CodeLocation location) {
    platform::IoError error = platform::IoError::none;
    auto file = s_.files.create(name, error);
    if (!file) stop(runtimeErrorNumber(error), location);
    return BufferedFile(std::move(file));
  }

  // Text reaches the file in blocks of 4096 bytes, so a failure may concern earlier text. A small
  // test goes out only at close, and a full disk then shows at CLOSE_TEST.
  void write(BufferedFile& file, const std::string& text, CodeLocation location) {
    if (!file.write(text)) stop(runtimeErrorNumber(file.error()), location);
  }

  void close(BufferedFile& file, CodeLocation location) {
    if (!file.close()) stop(runtimeErrorNumber(file.error()), location);
  }

  void say(const std::string& text, CodeLocation location) {
    if (!s_.out.write(text)) stop(runtimeErrorNumber(s_.out.error()), location);
  }

  // Returns a size of at most MAX_VERTICES, which the graph's arrays rely on; 0 and negative sizes
  // pass.
  std::int32_t askSize(char label) {
    for (;;) {
      say(std::string("test #") + label + ": ", WRITE_PROMPT);
      const SizeReader::Result size = sizes_.next();
      if (size.kind == SizeReader::Result::notAnInteger) stop(RTE_INVALID_NUMBER, READ_SIZE);
      if (size.kind == SizeReader::Result::readFailed) {
        stop(runtimeErrorNumber(s_.in.error()), READ_SIZE);
      }
      if (size.value <= MAX_VERTICES) return size.value;
      say("A test holds at most " + std::to_string(MAX_VERTICES) + " vertices.\r\n",
          WRITE_SIZE_NOTICE);
      // The notice goes out in both cases; only a terminal gets the question again.
      if (!s_.in.isTerminal()) stop(RTE_RANGE_CHECK, CHECK_SIZE);
    }
  }

  void runTest(char label) {
    const std::string name = std::string("x_") + label;
    // Created before the question, so a file that cannot be made stops the run before its prompt.
    BufferedFile test = create(name + ".tst", CREATE_TEST);
    const std::int32_t vertexCount = askSize(label);
    drawGraph(graph_, vertexCount, random_);
    write(test, sizeLine(graph_), WRITE_SIZE);
    write(test, matrixLines(graph_), WRITE_MATRIX);
    write(test, "\r\n", WRITE_EMPTY_LINE);
    write(test, colourLine(graph_), WRITE_COLOURS);
    close(test, CLOSE_TEST);

    BufferedFile answer = create(name + ".ans", CREATE_ANSWER);
    write(answer, answerLine(countEdges(graph_)), WRITE_ANSWER);
    close(answer, CLOSE_ANSWER);
  }

  GeneratorServices& s_;
  SizeReader sizes_;
  // Shared by the nine tests and not reset between them, so a graph depends on the sizes given
  // before it.
  RandomSource random_;
  Graph graph_;
};

}  // namespace

void runGenerator(GeneratorServices& services) {
  Generator(services).run();
}

}  // namespace testgen
