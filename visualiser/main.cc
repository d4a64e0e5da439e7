// visualise TEST [ANSWER] > picture.svg
//
// An SVG picture of a test (see test_picture.h). A file that is not a valid
// test gets the validator's reason, never a picture: exit 1. Exit 2 when a
// file cannot be read or the command line is wrong.
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"
#include "visualiser/test_picture.h"

namespace {

// A test is about 20 KiB; no more is needed to see what it is.
constexpr std::size_t READ_LIMIT = 64 * 1024;

bool readFile(const std::string& name, std::string& bytes) {
  platform::IoError error;
  auto file = platform::posixFileSystem().openForReading(name, error);
  if (!file) return false;
  char buffer[8192];
  while (bytes.size() < READ_LIMIT) {
    const std::ptrdiff_t n = file->read(buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::startPosixProcess();
  platform::ErrorStream& err = platform::posixErrorStream();
  const std::vector<std::string> names(argv + 1, argv + argc);
  if (names.empty() || names.size() > 2 || names[0].starts_with("-")) {
    err.write("usage: visualise TEST [ANSWER] > picture.svg\n");
    return 2;
  }
  std::string bytes[2];
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!readFile(names[i], bytes[i])) {
      err.write("visualise: cannot read " + names[i] + "\n");
      return 2;
    }
  }
  const validator::CheckedTest test = validator::checkTest(bytes[0]);
  if (!test.valid) {
    err.write("visualise: " + names[0] + " is not a test: " + describe(test.fault) + "\n");
    return 1;
  }
  std::optional<std::int64_t> answer;
  if (names.size() == 2) {
    const validator::CheckedAnswer read = validator::checkAnswer(bytes[1]);
    if (!read.valid) {
      err.write("visualise: " + names[1] + " is not an answer: " + describe(read.fault) + "\n");
      return 1;
    }
    answer = read.value;
  }
  const std::string name = names[0].substr(names[0].find_last_of('/') + 1);
  platform::StandardOutput& out = platform::posixStandardOutput();
  if (!out.write(visualiser::renderTestSvg(test, name, answer)) || !out.flush()) {
    err.write("visualise: cannot write standard output\n");
    return 2;
  }
  return 0;
}
