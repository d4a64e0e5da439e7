/*
 * Makes the bytes that draw and erase the progress line, and leaves writing them to the caller.
 * onScreen_ holds the text last drawn, so the caller must write what it gets, in order, or the
 * blanks will not cover the line.
 */
#include "judge/progress_line.h"

#include <cstdio>

namespace judge {
namespace {

// The running tests' names take at most this much of the line; the rest
// are counted.
constexpr std::size_t NAMES_WIDTH = 24;

}  // namespace

std::string ProgressLine::update(std::size_t done, const std::vector<std::size_t>& running,
                                 Clock::time_point now) {
  const Clock::duration elapsed = now - start_;
  if (!shown_ || elapsed < AFTER || done >= tests_.size()) return "";
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  std::string line = std::to_string(done) + " of " + std::to_string(tests_.size()) + " done";
  if (!running.empty()) {
    std::string names;
    std::size_t named = 0;
    for (; named < running.size() && running[named] < tests_.size(); ++named) {
      const std::string& name = tests_[running[named]];
      // The first name is taken whatever its length. Three names of 10 bytes give 10, then 21,
      // then 32, which is over 24, so the third is counted.
      if (named > 0 && names.size() + 1 + name.size() > NAMES_WIDTH) break;
      names += (named > 0 ? " " : "") + name;
    }
    line += ", running " + names;
    if (named < running.size()) line += " and " + std::to_string(running.size() - named) + " more";
  }
  char time[48];
  std::snprintf(time, sizeof time, ", %lld:%02lld elapsed", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  line += time;
  std::string bytes = "\r" + line;
  // A shorter line than the last leaves nothing of it behind.
  if (line.size() < onScreen_.size()) {
    // The blanks cover the old tail, and the second writing leaves the cursor right after the new
    // text.
    bytes += std::string(onScreen_.size() - line.size(), ' ') + "\r" + line;
  }
  onScreen_ = line;
  return bytes;
}

std::string ProgressLine::erase() {
  if (onScreen_.empty()) return "";
  const std::string bytes = "\r" + std::string(onScreen_.size(), ' ') + "\r";
  // A second call in a row then gives nothing.
  onScreen_.clear();
  return bytes;
}

}  // namespace judge
