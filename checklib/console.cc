#include "checklib/console.h"

#include <cstdlib>
#include <optional>

namespace checklib {
namespace {

platform::System* installed = nullptr;
std::optional<platform::TextScreen> screen;

}  // namespace

void startConsole(platform::System& system) {
  installed = &system;
  screen.emplace(system.errorStream);
}

platform::System& services() {
  return installed ? *installed : platform::posixSystem();
}

platform::TextScreen& console() {
  if (!screen) screen.emplace(services().errorStream);
  return *screen;
}

void endProcess(int status) {
  console().finish();
  services().processExit.exit(status);
  // Unreachable: the exit does not return (a virtual call loses the
  // attribute).
  std::abort();
}

}  // namespace checklib
