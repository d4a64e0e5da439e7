// Reading back the checker's result file: three lines in CP866, each ended
// by CR LF,
//   .Result Number = N
//   .Result Description = TEXT
//   .Check Comments = TEXT
// Anything else does not parse, and the judge reports a failed check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace judge {

struct CheckResult {
  std::int32_t number;
  std::string description;  // CP866
  std::string comment;      // CP866
};

std::optional<CheckResult> parseResultFile(std::string_view bytes);

}  // namespace judge
