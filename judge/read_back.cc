/*
 * Reads a file through the machine, making empty text of a read without a value.
 */
#include "judge/read_back.h"

#include "platform/work_files.h"

namespace judge {

std::string readBack(platform::JudgeMachine& machine, const std::string& path, std::size_t limit) {
  std::string ignored;
  return machine.readRegularFile(path, limit, ignored).value_or("");
}

}  // namespace judge
