// visualise TEST [ANSWER] > picture.svg, visualise --help | --version
//
// An SVG picture of a test (see test_picture.h). A file that is not a valid
// test gets the validator's reason, never a picture: exit 1. Exit 2 when a
// file cannot be read or the command line is wrong.
#include <optional>
#include <string>
#include <vector>

#include "cli/called_name.h"
#include "cli/shown_name.h"
#include "cli/standard_answers.h"
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"
#include "validator/test_reading.h"
#include "visualiser/test_picture.h"

namespace {

// Used twice below: alone, and with DESCRIPTION after it as the longer text.
constexpr char SYNOPSIS[] =
    "usage: {name} TEST [ANSWER] > picture.svg\n"
    "       {name} --help | --version\n";

constexpr char DESCRIPTION[] =
    "Draws a valid TEST as a self-contained SVG picture on standard output: its\n"
    "vertices on a circle in three arcs by colour, the edges whose ends differ\n"
    "in colour strong, the others faint; beside it the adjacency matrix in\n"
    "colour order; a caption with the counts and, given ANSWER, whether it\n"
    "agrees. A file that is not a valid test gets the validator's reason\n"
    "instead of a picture.\n"
    "exit status: 0 the picture written, 1 TEST not a valid test or ANSWER not\n"
    "an answer (the reason on standard error), 2 a file that cannot be read (and\n"
    "why), a picture that cannot be written (a standard output that is closed\n"
    "among them), a standard error that is closed, or a wrong call.\n";

}  // namespace

int main(int argc, char** argv) {
  platform::startPosixProcess();
  platform::ErrorStream& err = platform::posixErrorStream();
  const std::string program = cli::calledName(argc, argv, "visualise");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // A picture into a closed standard output would be lost without a word,
  // and a reason into a closed standard error too.
  if (!err.isOpen()) return 2;
  if (platform::wasClosedAtStart(1)) {  // descriptor 1, standard output
    err.write(program + ": standard output is closed: the picture has nowhere to go\n");
    return 2;
  }
  int status = 0;
  const std::optional<std::vector<std::string>> given =
      cli::testAndAnswer(arguments, platform::posixStandardOutput(), err, program, SYNOPSIS,
                         std::string(SYNOPSIS) + "\n" + DESCRIPTION, status);
  if (!given) return status;
  const std::vector<std::string>& names = *given;
  std::string bytes[2];
  std::string shown[2];
  for (std::size_t i = 0; i < names.size(); ++i) {
    shown[i] = cli::shownName(names[i]);
    const std::string why =
        validator::readTestFile(platform::posixFileSystem(), names[i], bytes[i]);
    if (!why.empty()) {
      err.write(program + ": cannot read " + shown[i] + ": " + why + "\n");
      return 2;
    }
  }
  const problem::CheckedTest test = problem::checkTest(bytes[0]);
  if (!test.valid) {
    err.write(program + ": " + shown[0] + " is not a test: " + describe(test.fault) + "\n");
    return 1;
  }
  std::optional<std::int64_t> answer;
  if (names.size() == 2) {
    const problem::CheckedAnswer read = problem::checkAnswer(bytes[1]);
    if (!read.valid) {
      err.write(program + ": " + shown[1] + " is not an answer: " + describe(read.fault) + "\n");
      return 1;
    }
    answer = read.value;
  }
  const std::string name = names[0].substr(names[0].find_last_of('/') + 1);
  platform::StandardOutput& out = platform::posixStandardOutput();
  if (!out.write(visualiser::renderTestSvg(test, name, answer)) || !out.flush()) {
    err.write(program + ": cannot write standard output\n");
    return 2;
  }
  return 0;
}
