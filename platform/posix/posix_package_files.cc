// Resolving a package's paths with realpath(3), and its regular files
// opened O_NONBLOCK (and O_NOFOLLOW unless links are followed), examined
// with fstat before a byte is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/package_files.h"
#include "platform/posix/posix_errors.h"

namespace platform {
namespace {

// Answers three questions about a path: where it leads, what kind of thing it names, and whether
// it can be read as a regular file. Failures come back as an empty or null result with a sentence
// in the caller's string, except that kindInWords answers in words alone. openRegularFile passes
// its descriptor to a RegularInputFile, which owns it from then on, and kindOfMode words both
// kindInWords' answer and the refusal of a non-regular file.
std::string kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

class RegularInputFile final : public InputFile {
 public:
  explicit RegularInputFile(int fd) : fd_(fd) {}
  ~RegularInputFile() override { ::close(fd_); }
  // A copy would close the same descriptor a second time, perhaps after its number had been given
  // to another file.
  RegularInputFile(const RegularInputFile&) = delete;
  RegularInputFile& operator=(const RegularInputFile&) = delete;

  // Returns 0 at the end of the file and may return fewer bytes than capacity; a read interrupted
  // by a signal is retried, not reported.
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, capacity);
      if (n >= 0) return n;
      if (errno != EINTR) return -1;
    }
  }

  // Asks the open descriptor, not the path, so renaming or replacing the path meanwhile cannot
  // change the answer.
  std::optional<FileIdentity> identity() const override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
  }

 private:
  int fd_;
};

}  // namespace

std::string resolvedPath(const std::string& path, std::string& failure) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) return resolved;
  // Saved first, since building the message may change errno.
  const int error = errno;
  failure = error == ELOOP ? path + " is a link that loops"
            : error == ENOENT || error == ENOTDIR
                ? path + " leads nowhere: some part of it is missing"
                : "cannot resolve " + path + ": " + errnoText(error);
  return "";
}

// A link whose target is gone is "missing" when links are followed, and "a symbolic link" when
// they are not.
std::string kindInWords(const std::string& path, Links links) {
  struct stat info;
  const int result =
      links == Links::followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (result != 0) return "missing";
  return kindOfMode(info.st_mode);
}

std::unique_ptr<InputFile> openRegularFile(const std::string& path, Links links,
                                           std::string& failure) {
  const int noFollow = links == Links::followed ? 0 : O_NOFOLLOW;
  int fd;
  do {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could
    // refuse it.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | noFollow | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure = errno == ELOOP && noFollow ? path + " is a symbolic link"
                                         : "cannot open " + path + ": " + errnoText(errno);
    return nullptr;
  }
  struct stat info;
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    failure =
        path + " is " + (known ? kindOfMode(info.st_mode) : "unreadable") + ", not a regular file";
    ::close(fd);
    return nullptr;
  }
  // A regular file never waits: reads block as they should from here.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<RegularInputFile>(fd);
}

}  // namespace platform
