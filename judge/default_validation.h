// The output check of a package with "validation: default": the output's
// tokens against the answer's, as problemtools' default output validator
// compares them, with the flags it takes (case_sensitive,
// space_change_sensitive, float_tolerance E, float_absolute_tolerance E,
// float_relative_tolerance E). Tokens are what lies between the C locale's
// white space; by default letters compare regardless of case.
//
// Both files are read as streams, a bounded buffer at a time, so that an
// answer or an output of any size is compared in the same small memory; a
// token longer than LONGEST_TOKEN bytes is compared byte by byte, as text,
// never as a number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace judge {

// The longest token read whole (and so the longest number).
constexpr std::size_t LONGEST_TOKEN = 4096;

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
  std::string failure;  // a file that could not be read: no verdict at all
};

DefaultVerdict validateByTokens(std::string_view answer, std::string_view output,
                                const DefaultValidationFlags& flags);
// The same, the two files read as they are compared.
DefaultVerdict validateByTokens(platform::InputFile& answer, platform::InputFile& output,
                                const DefaultValidationFlags& flags);

}  // namespace judge
