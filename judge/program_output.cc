/*
 * Puts how a run ended into words for a message, and another program's output into printable
 * lines, leaving the cleaning of each line to shownLines.
 */
#include "judge/program_output.h"

#include "judge/report.h"

namespace judge {

std::string howItEnded(const platform::ChildOutcome& outcome) {
  using How = platform::ChildOutcome::How;
  switch (outcome.how) {
    case How::exited:
      return "exit status " + std::to_string(outcome.exitStatus);
    case How::signalled:
      return "killed by signal " + std::to_string(outcome.signal);
    case How::cpuLimit:
    case How::wallLimit:
      return "over its time limit";
    case How::memoryLimit:
      return "over its memory limit";
    case How::outputLimit:
      return "over its output limit";
    case How::notStarted:
      return "could not be started";
    case How::runnerFailed:
      return "could not be run: " + outcome.failure;
    case How::interrupted:
      return "interrupted";
  }
  return "";
}

// shownLines keeps only the first lines of what it gets, so the text is cut at its line ends
// first. An empty line stays as an empty line.
std::string shownText(const std::string& text) {
  std::string shown;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line end runs to the end of the text; start then passes the size and
    // the loop ends.
    if (end == std::string::npos) end = text.size();
    shown += shownLines(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return shown;
}

}  // namespace judge
