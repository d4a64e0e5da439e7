// What judging a problem package needs of its problem.yaml and its
// .timelimit. problem.yaml is read whole by a YAML parser (yaml-cpp); its
// problem_format_version says which keys mean what (judge/package_format.h),
// and every key judging needs is checked for its kind and range, refused
// with its line when it is not what the format allows. Keys judging does
// not need are left alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "judge/package_format.h"

namespace judge {

// The defaults are problemtools' for each format.
struct ProblemConfig {
  FormatVersion format = FormatVersion::legacy;
  std::string type = "pass-fail";
  // Legacy's validation: key; the newer formats say it by their
  // output_validator/, which the package's reader looks for.
  std::string validation = "default";
  std::string validatorFlags;       // as written, words separated by blanks
  std::optional<double> timeLimit;  // limits.time_limit, seconds
  // The slowest accepted run times this is at most the time limit
  // (legacy's time_multiplier, the newer formats' ac_to_time_limit); the
  // time limit times timeSafetyMargin is at most the fastest run that must
  // be too slow (time_safety_margin, time_limit_to_tle).
  double timeMultiplier = 5;
  double timeSafetyMargin = 2;
  // A time limit set from the runs is a whole multiple of this (the newer
  // formats' time_resolution; one second in legacy, as problemtools sets it).
  double timeResolution = 1;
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
