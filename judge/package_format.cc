/*
 * Turns the version string of a package into a FormatVersion, and that into its canonical name or
 * its layout table. The enum is the key throughout, and the strings matter just at the two ends. A
 * new version needs a case in all three functions and its name in KNOWN_FORMATS, which is plain
 * text that nothing derives from them.
 */
#include "judge/package_format.h"

namespace judge {

const char KNOWN_FORMATS[] = "legacy, 2023-07-draft and 2025-09";

// The match is exact and case-sensitive, so "Legacy" or an empty name gives nullopt. Aliases do
// not survive a round trip: "2023-07" comes back from formatName as "2023-07-draft".
std::optional<FormatVersion> formatOfName(const std::string& name) {
  if (name == "legacy" || name == "legacy-icpc") return FormatVersion::legacy;
  // problemtools takes the draft's final name for the draft.
  if (name == "2023-07-draft" || name == "2023-07") return FormatVersion::draft2023_07;
  if (name == "2025-09") return FormatVersion::v2025_09;
  return std::nullopt;
}

const char* formatName(FormatVersion format) {
  switch (format) {
    case FormatVersion::legacy:
      return "legacy";
    case FormatVersion::draft2023_07:
      return "2023-07-draft";
    case FormatVersion::v2025_09:
      return "2025-09";
  }
  return "";
}

const FormatLayout& layoutOf(FormatVersion format) {
  // The values are positional, in FormatLayout's field order: swapping two of its bool fields
  // would still compile and change what they mean here. Being static, the tables outlive the call
  // that returns a reference to one.
  static const FormatLayout legacy{
      "output_validators",
      false,
      true,
      {"accepted", "wrong_answer", "time_limit_exceeded", "run_time_error"},
      false,
      false};
  static const FormatLayout draft{"output_validator",
                                  false,
                                  false,
                                  {"accepted", "rejected", "wrong_answer", "time_limit_exceeded",
                                   "run_time_error", "brute_force"},
                                  true,
                                  true};
  static const FormatLayout latest{"output_validator",
                                   true,
                                   false,
                                   {"accepted", "rejected", "wrong_answer", "time_limit_exceeded",
                                    "run_time_error", "brute_force"},
                                   true,
                                   true};
  switch (format) {
    case FormatVersion::legacy:
      return legacy;
    case FormatVersion::draft2023_07:
      return draft;
    case FormatVersion::v2025_09:
      return latest;
  }
  return legacy;
}

}  // namespace judge
