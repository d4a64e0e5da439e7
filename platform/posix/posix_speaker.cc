// The speaker of a Linux virtual console, reached with the KIOCSOUND ioctl on
// standard error. Anywhere else (a terminal emulator, a file, a pipe) the
// ioctl fails and the tone is skipped, without the wait.
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/posix/posix_system.h"

namespace platform {
namespace {

class PosixSpeaker final : public Speaker {
 public:
  void tone(unsigned divisor, unsigned delayUnits) override {
    if (::ioctl(STDERR_FILENO, KIOCSOUND, static_cast<unsigned long>(divisor)) != 0) return;
    const unsigned long long nanoseconds =
        static_cast<unsigned long long>(delayUnits) * DELAY_UNIT_NANOSECONDS_TIMES_223 / 223;
    timespec remaining{static_cast<time_t>(nanoseconds / 1000000000ull),
                       static_cast<long>(nanoseconds % 1000000000ull)};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
    ::ioctl(STDERR_FILENO, KIOCSOUND, 0ul);
  }
};

}  // namespace

Speaker& posixSpeaker() {
  static PosixSpeaker instance;
  return instance;
}

}  // namespace platform
