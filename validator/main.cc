// validate: is a file a test of the problem, exactly as testgen writes it?
//
//   validate TEST [ANSWER]     by hand: says what the test holds, or the line
//                              and column of its first fault; with ANSWER,
//                              also that it is the number of edges whose ends
//                              differ in colour. Exit 0 valid, 1 not, 2 when
//                              a file cannot be read or the call is wrong.
//   validate --help, --version this program's help, the kit's version.
//   validate --icpc [flags]    the ICPC input-validator interface: the test
//                              on standard input, exit 42 valid, 43 not, the
//                              reason on standard error; flags are ignored.
//                              A problem package's tests end their lines in
//                              LF alone, so here a CR is a fault; by hand
//                              CR LF, testgen's own style, is right too.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/called_name.h"
#include "cli/shown_name.h"
#include "cli/standard_answers.h"
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"
#include "platform/standard_streams.h"
#include "problem/test_format.h"
#include "validator/test_reading.h"

namespace {

constexpr char SYNOPSIS[] =
    "usage: {name} TEST [ANSWER]\n"
    "       {name} --icpc [FLAGS...] < TEST\n"
    "       {name} --help | --version\n";

constexpr char DESCRIPTION[] =
    "Says whether TEST is exactly a test as testgen writes it: what it holds,\n"
    "or the line and column of its first fault; with ANSWER, also whether that\n"
    "is the number of edges whose ends differ in colour. Lines end in CR LF,\n"
    "testgen's own, or in LF, the same throughout.\n"
    "exit status: 0 valid, 1 not (the fault on standard error), 2 a file that\n"
    "cannot be read (and why), a standard output or error that is closed, or a\n"
    "wrong call.\n"
    "\n"
    "With --icpc it is an ICPC input validator: the test on standard input, its\n"
    "lines ended in LF alone, the FLAGS ignored.\n"
    "exit status: 42 valid, 43 not (the reason on standard error).\n";

int cannotWrite(const std::string& name, platform::ErrorStream& err) {
  err.write(name + ": cannot write standard output\n");
  return 2;
}

int icpc(const std::string& name, platform::ErrorStream& err) {
  std::string bytes;
  // A closed standard input holds no test: the validation itself failed.
  auto in = platform::posixFileSystem().standardInput();
  if (!in || !validator::readTestBytes(*in, bytes)) {
    err.write(name + ": cannot read standard input\n");
    return 1;  // neither valid nor invalid: the validation itself failed
  }
  const problem::CheckedTest test = problem::checkTest(bytes, problem::LineEnds::lfOnly);
  if (!test.valid) {
    err.write(describe(test.fault) + "\n");
    return 43;
  }
  return 42;
}

int byHand(const std::string& name, const std::vector<std::string>& names,
           platform::ErrorStream& err) {
  platform::StandardOutput& out = platform::posixStandardOutput();
  std::string bytes[2];
  std::string shown[2];
  for (std::size_t i = 0; i < names.size(); ++i) {
    shown[i] = cli::shownName(names[i]);
    const std::string why =
        validator::readTestFile(platform::posixFileSystem(), names[i], bytes[i]);
    if (!why.empty()) {
      err.write(name + ": cannot read " + shown[i] + ": " + why + "\n");
      return 2;
    }
  }
  const problem::CheckedTest test = problem::checkTest(bytes[0]);
  if (!test.valid) {
    err.write(shown[0] + ": " + describe(test.fault) + "\n");
    return 1;
  }
  // The test's summary goes out before any word on its answer.
  const std::string summary =
      shown[0] + ": a test of " + std::to_string(test.vertices) +
      (test.vertices == 1 ? " vertex, " : " vertices, ") + std::to_string(test.edges) +
      (test.edges == 1 ? " edge, " : " edges, ") + std::to_string(test.bichromaticEdges) +
      " with ends of different colours\n";
  if (!out.write(summary) || !out.flush()) return cannotWrite(name, err);
  if (names.size() == 1) return 0;
  const problem::CheckedAnswer answer = problem::checkAnswer(bytes[1]);
  if (!answer.valid) {
    err.write(shown[1] + ": " + describe(answer.fault) + "\n");
    return 1;
  }
  if (answer.value != test.bichromaticEdges) {
    err.write(shown[1] + ": the answer is " + std::to_string(answer.value) + ", but the test has " +
              std::to_string(test.bichromaticEdges) + "\n");
    return 1;
  }
  return out.write(shown[1] + ": the right answer\n") && out.flush() ? 0 : cannotWrite(name, err);
}

}  // namespace

int main(int argc, char** argv) {
  platform::startPosixProcess();
  platform::ErrorStream& err = platform::posixErrorStream();
  const std::string name = cli::calledName(argc, argv, "validate");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // A contest system's flags after --icpc are its own, never options here.
  if (!arguments.empty() && arguments[0] == "--icpc") return icpc(name, err);
  // --icpc anywhere else is a mistake, unless a call for help came first.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h" || argument == "--version") break;
    if (argument == "--icpc")
      return cli::usageError(err, name, "--icpc comes first, the test on standard input", SYNOPSIS);
  }
  // By hand, what it says goes to standard output and standard error: a
  // stream that was closed would lose it, and the caller read silence as a
  // verdict. With standard error closed there is nowhere to say so.
  if (!err.isOpen()) return 2;
  if (platform::wasClosedAtStart(1)) {  // descriptor 1, standard output
    err.write(name + ": standard output is closed: nowhere to say what the test holds\n");
    return 2;
  }
  int status = 0;
  const std::optional<std::vector<std::string>> names =
      cli::testAndAnswer(arguments, platform::posixStandardOutput(), err, name, SYNOPSIS,
                         std::string(SYNOPSIS) + "\n" + DESCRIPTION, status);
  if (!names) return status;
  return byHand(name, *names, err);
}
