/*
 * Ends the process with _exit, so no atexit handlers or static destructors run; the mask turns
 * status 256 into 0.
 */
#include <unistd.h>

#include "platform/posix/posix_system.h"

namespace platform {
namespace {

class PosixProcessExit final : public ProcessExit {
 public:
  [[noreturn]] void exit(int status) override { ::_exit(status & 0xFF); }
};

}  // namespace

ProcessExit& posixProcessExit() {
  static PosixProcessExit instance;
  return instance;
}

}  // namespace platform
