// The output check of a package with "validation: default": the output's
// tokens against the answer's, as problemtools' default output validator
// compares them, with the flags it takes (case_sensitive,
// space_change_sensitive, float_tolerance E, float_absolute_tolerance E,
// float_relative_tolerance E). Tokens are what lies between the C locale's
// white space; by default letters compare regardless of case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace judge {

struct DefaultValidationFlags {
  bool caseSensitive = false;
  bool spaceChangeSensitive = false;
  double absoluteTolerance = -1;  // negative: none
  double relativeTolerance = -1;
};

struct ReadFlags {
  DefaultValidationFlags flags;
  std::string error;  // empty when every flag was understood
};

ReadFlags parseDefaultValidationFlags(const std::vector<std::string>& words);

struct DefaultVerdict {
  bool accepted = false;
  std::string message;  // why not, one line, with the lines of both files
};

DefaultVerdict validateByTokens(std::string_view answer, std::string_view output,
                                const DefaultValidationFlags& flags);

}  // namespace judge
