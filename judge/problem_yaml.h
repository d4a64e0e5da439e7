// What judging a problem package needs of its problem.yaml and its
// .timelimit, read by a reader of just that much YAML: top-level scalars,
// the limits mapping (block or one-line flow style), quoted or plain
// scalars, comments. Everything else is skipped, and anything it cannot be
// sure to read right is refused with the line, never guessed at.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace judge {

// The defaults are problemtools' for the long-standing format.
struct ProblemConfig {
  std::string type = "pass-fail";
  std::string validation = "default";
  std::string validatorFlags;       // as written, words separated by blanks
  std::optional<double> timeLimit;  // limits.time_limit, seconds
  double timeMultiplier = 5;
  double memoryMebibytes = 1024;
  double outputMebibytes = 8;
  double compilationSeconds = 60;
  double validationSeconds = 60;
  double validationMemoryMebibytes = 1024;
  double validationOutputMebibytes = 8;
};

struct ReadConfig {
  ProblemConfig config;
  std::string error;  // empty when the text was read; else "line N: why"
};

ReadConfig parseProblemYaml(std::string_view text);

// A .timelimit file: a positive number of seconds, blanks around it allowed.
std::optional<double> parseTimeLimitFile(std::string_view text);

// The words of a flags string, split on blanks.
std::vector<std::string> splitFlags(const std::string& flags);

}  // namespace judge
