/*
 * Holds the names a run keeps for its messages and result, and starts a run under the native
 * protocol.
 */
#include "checklib/start_up.h"

#include "checklib/file_scanner.h"
#include "checklib/protocol.h"
#include "checklib/verdict.h"

namespace checklib {

ResultFileName resultFileName;
ShortString programName;

std::string_view programFileName(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  // "kit/check" gives "check"; a path ending in a separator gives an empty name.
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

void startUp(int argc, const char* const* argv) {
  startUp(nativeProtocol(), argc, argv);
}

}  // namespace checklib
