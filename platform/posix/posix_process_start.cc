#include "platform/posix/posix_process_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

bool wasClosedAtStart(int fd) {
  return fd >= 0 && fd <= 2 && closedAtStart[fd];
}

void startPosixProcess() {
  // In order, so that each open takes the lowest free descriptor: the one
  // that is closed.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      closedAtStart[fd] = true;
      const int opened = ::open("/dev/null", O_RDWR);
      // Should the open land elsewhere (it cannot while fd is free), it must
      // not stay open under a name nobody uses.
      if (opened >= 0 && opened != fd) ::close(opened);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
