// Report files by open(2): never opened without O_NONBLOCK at the claim, so
// that a FIFO in their place cannot hang the program before it starts its
// work.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_errors.h"
#include "platform/posix/write_all.h"
#include "platform/report_file.h"

namespace platform {
namespace {

// Retries when a signal interrupts the open; otherwise returns the descriptor, or -1 with errno
// left for the caller's message.
int openForWriting(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// Tests that path can be written without changing an existing file's contents: there is no O_TRUNC
// here, and the descriptor is closed again. On every false return, created is false too.
bool claimReportFile(const std::string& path, bool& created, std::string& failure) {
  created = false;
  // A FIFO without a reader fails here at once with ENXIO instead of blocking.
  int fd = openForWriting(path, O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) {
    // O_EXCL ensures that created means this call made the file, so the unlink below cannot remove
    // someone else's.
    fd = openForWriting(path, O_NONBLOCK | O_CREAT | O_EXCL);
    created = fd >= 0;
  }
  if (fd < 0) {
    failure = "cannot write " + path + ": " +
              (errno == EISDIR ? std::string("it is a folder") : errnoText(errno));
    return false;
  }
  struct stat info;
  const bool examined = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (!examined || S_ISDIR(info.st_mode)) {
    failure = "cannot write " + path + ": " + (examined ? "it is a folder" : errnoText(errno));
    if (created) ::unlink(path.c_str());
    created = false;
    return false;
  }
  return true;
}

// Truncates first, so a failure after the open can leave the file empty or partly written.
bool writeReportFile(const std::string& path, const std::string& bytes, std::string& failure) {
  const int fd = openForWriting(path, O_CREAT | O_TRUNC);
  if (fd < 0) {
    failure = "cannot write " + path + ": " + errnoText(errno);
    return false;
  }
  if (const int error = writeAll(fd, bytes.data(), bytes.size())) {
    failure = "cannot write " + path + ": " + errnoText(error);
    ::close(fd);
    return false;
  }
  // Some file systems report a failed write only at close.
  if (::close(fd) != 0) {
    failure = "cannot write " + path + ": " + errnoText(errno);
    return false;
  }
  return true;
}

// Compares device and inode, so links and different spellings of one path match; a path that
// cannot be examined matches nothing.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool removeReportFile(const std::string& path, std::string& failure) {
  // A file already gone counts as removed.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  failure = "cannot remove " + path + ": " + errnoText(errno);
  return false;
}

}  // namespace platform
