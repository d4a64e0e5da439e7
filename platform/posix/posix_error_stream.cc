/*
 * Sends bytes straight to standard error with write(2), carrying on after short writes and
 * interrupts. On another failure the rest is dropped, since write returns nothing; it does not ask
 * isOpen itself.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"

namespace platform {
namespace {

class PosixErrorStream final : public ErrorStream {
 public:
  bool isTerminal() override { return ::isatty(STDERR_FILENO) == 1; }
  bool isOpen() override { return !wasClosedAtStart(STDERR_FILENO); }

  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
};

}  // namespace

ErrorStream& posixErrorStream() {
  static PosixErrorStream instance;
  return instance;
}

}  // namespace platform
