/*
 * Builds the bytes that draw and remove a one-line progress display and leaves the writing to the
 * caller. onScreen_ links the two: update records the line it gives out, and erase blanks as many
 * columns and forgets it.
 */
#include "judge/progress_line.h"

#include <cstdio>

namespace judge {

std::string ProgressLine::update(std::size_t waitedFor, Clock::time_point now) {
  const Clock::duration elapsed = now - start_;
  // An empty return leaves onScreen_ as it was, so erase still works.
  if (!shown_ || elapsed < AFTER || waitedFor >= tests_) return "";
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  char text[96];
  std::snprintf(text, sizeof text, "test %zu of %zu, %lld:%02lld elapsed", waitedFor + 1, tests_,
                static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
  const std::string line = text;
  std::string bytes = "\r" + line;
  // A shorter line than the last leaves nothing of it behind.
  if (line.size() < onScreen_.size()) {
    bytes += std::string(onScreen_.size() - line.size(), ' ') + "\r" + line;
  }
  onScreen_ = line;
  return bytes;
}

std::string ProgressLine::erase() {
  if (onScreen_.empty()) return "";
  const std::string bytes = "\r" + std::string(onScreen_.size(), ' ') + "\r";
  onScreen_.clear();
  return bytes;
}

}  // namespace judge
