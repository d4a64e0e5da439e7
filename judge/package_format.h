// The versions of the problem package format the judge reads, by
// problem.yaml's problem_format_version (legacy when it has none), and
// where each keeps what judging needs:
// - legacy (or legacy-icpc): output_validators/NAME/ when validation is
//   custom, submissions under accepted/, wrong_answer/,
//   time_limit_exceeded/ and run_time_error/, limits.time_multiplier and
//   time_safety_margin, validator_flags;
// - 2023-07-draft (or 2023-07), as problemtools reads it: the output
//   validator a program in output_validator/ (or that folder itself when it
//   holds the program's files), its presence the custom validation, the
//   submissions also under rejected/ and brute_force/, submissions.yaml,
//   limits.time_multipliers and time_resolution, data/invalid_input/;
// - 2025-09: as the draft, but output_validator/ is the program's own
//   folder.
// Any other version is refused by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace judge {

enum class FormatVersion { legacy, draft2023_07, v2025_09 };

// The version a problem_format_version names; none for any other.
std::optional<FormatVersion> formatOfName(const std::string& name);
// Its name as the package writes it: legacy, 2023-07-draft, 2025-09.
const char* formatName(FormatVersion format);

// The versions read, for a message that refuses another.
extern const char KNOWN_FORMATS[];

struct FormatLayout {
  // The output validator's folder, and whether it is the program itself
  // (else it holds the program, a file or a folder, as its one entry).
  const char* outputValidatorFolder;
  bool outputValidatorIsProgram;
  // Whether problem.yaml's validation: key says custom validation (else the
  // folder's presence does), and its validator_flags are the flags.
  bool validationKey;
  // The folders under submissions/ the format names, in judging order
  // (accepted first: the time limit is set from them).
  std::vector<std::string> submissionFolders;
  bool submissionsYaml;  // submissions/submissions.yaml
  bool invalidInput;     // data/invalid_input/
};

const FormatLayout& layoutOf(FormatVersion format);

}  // namespace judge
