// The arguments a package gives its validators for a test, from the test
// group files of its data/ folders, each inheriting what it does not say
// from the folder above (data/ itself the top):
// - testdata.yaml (legacy, and the draft as problemtools reads it):
//   input_validator_flags, a string of words (or a map with the keys name
//   and flags: the words for that validator alone), and
//   output_validator_flags, a string of words, after problem.yaml's
//   validator_flags;
// - test_group.yaml (the newer formats), and a test's own NAME.yaml:
//   input_validator_args, a list of words or a map of validators' names to
//   lists, and output_validator_args, a list of words.
// Read by the YAML parser; a value of the wrong kind is refused with its
// line. Keys of other uses (grading, scoring, feedback) are left alone.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "judge/package_format.h"

namespace judge {

struct TestArguments {
  // For every input validator, unless byValidator names it.
  std::vector<std::string> input;
  // By the validator's name (its file or folder under input_validators/);
  // when set, a validator it does not name gets none.
  std::optional<std::map<std::string, std::vector<std::string>>> byValidator;
  std::vector<std::string> output;
};

// The words an input validator of this name is given.
const std::vector<std::string>& inputArgumentsOf(const TestArguments& arguments,
                                                 const std::string& validator);

// Which group files a format's folders hold: testdata.yaml, test_group.yaml.
std::vector<std::string> testGroupFiles(FormatVersion format);

// Reads a group file, named fileName, or a test's own .yaml, over the
// arguments inherited; the error, "line N: why", or empty.
std::string readTestArguments(std::string_view text, const std::string& fileName,
                              TestArguments& arguments);

}  // namespace judge
