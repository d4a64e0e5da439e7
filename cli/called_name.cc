/*
 * Takes the last path component of argv[0] as the name, so bin/judge gives judge while bin/ gives
 * builtName.
 */
#include "cli/called_name.h"

namespace cli {

std::string calledName(int argc, const char* const* argv, std::string_view builtName) {
  if (argc < 1 || !argv[0]) return std::string(builtName);
  std::string_view path = argv[0];
  if (const std::size_t separator = path.find_last_of("/\\"); separator != std::string_view::npos)
    path.remove_prefix(separator + 1);
  return std::string(path.empty() ? builtName : path);
}

}  // namespace cli
