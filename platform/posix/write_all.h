// Writing a whole buffer to a descriptor: write(2) may take part of it, or
// be interrupted, and goes on until all is written or it fails.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

// 0 once every byte is written, else the errno of the write that failed
// (ENOSPC for one that wrote nothing).
inline int writeAll(int fd, const char* bytes, std::size_t count) {
  for (std::size_t done = 0; done < count;) {
    const ssize_t put = ::write(fd, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace platform
