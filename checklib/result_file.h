// The result file a checker hands back to the contest system, written by the
// checker and read back by the judge: three lines in CP866, each ended by
// CR LF,
//   .Result Number = N
//   .Result Description = TEXT
//   .Check Comments = TEXT
// N is the verdict code as a signed decimal. Anything else does not parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace checklib {

struct ResultFile {
  std::int32_t number = 0;
  std::string description;  // CP866
  std::string comment;      // CP866
};

std::string formatResultFile(std::int32_t number, std::string_view description,
                             std::string_view comment);

std::optional<ResultFile> parseResultFile(std::string_view bytes);

}  // namespace checklib
