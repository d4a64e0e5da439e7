#include "checklib/console.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/no_colour.h"

namespace checklib {
namespace {

platform::System* installed = nullptr;
std::optional<pcscreen::TextScreen> screen;

}  // namespace

void startConsole(platform::System& system) {
  installed = &system;
  screen.emplace(system.errorStream, !platform::noColourWanted(system.environment));
}

// A checker that did not start the console has no services to use: that is
// a programming error, said plainly, never a silent choice of the machine's.
[[noreturn]] void notStarted() {
  static const char message[] =
      "checklib: startConsole() was not called before the library was used\n";
  // The one write the library makes without a service: there is none to use.
  std::fputs(message, stderr);
  std::abort();
}

platform::System& services() {
  if (!installed) notStarted();
  return *installed;
}

pcscreen::TextScreen& console() {
  if (!screen) notStarted();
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
