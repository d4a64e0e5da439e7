// Standard input and output on file descriptors 0 and 1, and the interrupt
// exit. The output buffer is static so that the signal handler can write it
// out with nothing but write(2) and _exit(2), which are async-signal-safe;
// the main program blocks the interrupts while it changes the buffer, so the
// handler never sees it half-written or writes bytes twice.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_system.h"

namespace platform {
namespace {

constexpr std::size_t OUTPUT_BUFFER_SIZE = 4096;
char outputBuffer[OUTPUT_BUFFER_SIZE];
volatile std::size_t outputLength = 0;
volatile sig_atomic_t interruptStatus = 255;

// Writes all bytes; false with errno set when the system refused some.
bool writeAll(const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

extern "C" void onInterrupt(int) {
  const int saved = errno;
  writeAll(outputBuffer, outputLength);
  errno = saved;
  ::_exit(interruptStatus);
}

sigset_t interruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGQUIT);
  return set;
}

// Holds the interrupts off while the buffer changes.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    const sigset_t set = interruptSignals();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

class PosixStandardOutput final : public StandardOutput {
 public:
  PosixStandardOutput() {
    struct stat info;
    buffered_ = ::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode);
    // A closed pipe must come back as an error from write(2).
    ::signal(SIGPIPE, SIG_IGN);
  }

  bool write(std::string_view bytes) override {
    if (!buffered_) return writeAll(bytes.data(), bytes.size()) || fail();
    InterruptsHeld held;
    while (!bytes.empty()) {
      if (outputLength == OUTPUT_BUFFER_SIZE && !flushHeld()) return false;
      const std::size_t count = std::min(bytes.size(), OUTPUT_BUFFER_SIZE - outputLength);
      std::memcpy(outputBuffer + outputLength, bytes.data(), count);
      outputLength = outputLength + count;
      bytes.remove_prefix(count);
    }
    return true;
  }

  bool flush() override {
    InterruptsHeld held;
    return flushHeld();
  }

  IoError error() const override { return error_; }

 private:
  bool flushHeld() {
    const bool written = writeAll(outputBuffer, outputLength);
    outputLength = 0;
    return written || fail();
  }

  bool fail() {
    if (error_ == IoError::none) error_ = ioErrorFromErrno(errno, true);
    return false;
  }

  bool buffered_ = false;
  IoError error_ = IoError::none;
};

class PosixStandardInput final : public StandardInput {
 public:
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, capacity);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      error_ = ioErrorFromErrno(errno, false);
      return -1;
    }
  }
  bool isTerminal() override { return ::isatty(STDIN_FILENO) == 1; }
  IoError error() const override { return error_; }

 private:
  IoError error_ = IoError::none;
};

}  // namespace

void endOnInterrupt(int status) {
  interruptStatus = status;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigfillset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGQUIT, &action, nullptr);
}

StandardInput& posixStandardInput() {
  static PosixStandardInput instance;
  return instance;
}

StandardOutput& posixStandardOutput() {
  static PosixStandardOutput instance;
  return instance;
}

}  // namespace platform
