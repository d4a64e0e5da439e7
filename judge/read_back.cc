/*
 * Turns a failed read into an empty string and drops the reason.
 */
#include "judge/read_back.h"

#include "platform/work_files.h"

namespace judge {

std::string readBack(const std::string& path, std::size_t limit) {
  std::string ignored;
  return platform::readRegularFile(path, limit, ignored).value_or("");
}

}  // namespace judge
