// Files through open(2), read(2), write(2) and close(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_process_start.h"
#include "platform/posix/posix_system.h"

namespace platform {
namespace {

// Device and inode number together name one file whatever path or descriptor led to it, so two
// hard links to a file, or a file opened twice, give equal identities.
FileIdentity identityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }

  // Fewer bytes than capacity is no error, and 0 means the end of the file, so a caller reads on
  // until it gets 0. A read broken off by a signal before any byte came is made again.
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, capacity);
      if (n >= 0) return n;
      if (errno != EINTR) return -1;
    }
  }

  std::optional<FileIdentity> identity() const override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return std::nullopt;
    return identityOf(info);
  }

 private:
  int fd_;
};

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  // close() leaves fd_ at -1, so a file already closed is not closed twice; by then the number may
  // belong to another file. An error of the close made here is lost, so a caller who must know
  // calls close() first.
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // write(2) may take only part of the bytes: of 10 with 4 taken, the loop goes round again with
  // the other 6. Empty input succeeds without a call. After a failure the bytes already taken stay
  // in the file.
  bool write(std::string_view bytes) override {
    if (fd_ < 0) return fail(EBADF);
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      // Nothing taken and no error would make the loop spin for ever, so it counts as a full disk.
      if (n == 0) return fail(ENOSPC);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool close() override {
    if (fd_ < 0) return fail(EBADF);
    const int result = ::close(fd_);
    fd_ = -1;
    // After a failed close(2) on Linux the descriptor is released anyway; it
    // must not be closed again.
    if (result != 0 && errno != EINTR) return fail(errno);
    return true;
  }

  IoError error() const override { return error_; }

 private:
  // Keeps the first error, so that a later one, such as the EBADF of a write after close(), does
  // not hide the cause. Returns false for callers to pass straight on.
  bool fail(int error) {
    if (error_ == IoError::none) error_ = ioErrorFromErrno(error, true);
    return false;
  }

  int fd_;
  IoError error_ = IoError::none;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> openForReading(std::string_view name, IoError& error) override {
    const std::string path(name);
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      error = ioErrorFromErrno(errno, false);
      return nullptr;
    }
    struct stat info;
    const bool examined = ::fstat(fd, &info) == 0;
    // open(2) for reading succeeds on a folder and only the later read fails, so a folder is
    // refused here.
    if (!examined || S_ISDIR(info.st_mode)) {
      error = examined ? IoError::accessDenied : ioErrorFromErrno(errno, false);
      ::close(fd);
      return nullptr;
    }
    error = IoError::none;
    return std::make_unique<PosixInputFile>(fd);
  }

  std::unique_ptr<OutputFile> create(std::string_view name, IoError& error) override {
    const std::string path(name);
    int fd;
    do {
      // An existing file is emptied by the open itself, before the first write.
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      error = ioErrorFromErrno(errno, true);
      return nullptr;
    }
    error = IoError::none;
    return std::make_unique<PosixOutputFile>(fd);
  }
  std::optional<FileIdentity> identify(std::string_view name) override {
    const std::string path(name);
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return identityOf(info);
  }

  std::unique_ptr<InputFile> standardInput() override {
    if (wasClosedAtStart(STDIN_FILENO)) return nullptr;
    return std::make_unique<PosixInputFile>(STDIN_FILENO);
  }
  std::unique_ptr<OutputFile> standardOutput() override {
    if (wasClosedAtStart(STDOUT_FILENO)) return nullptr;
    return std::make_unique<PosixOutputFile>(STDOUT_FILENO);
  }
  // Compares identities, not descriptor numbers, so a file opened anew by name still matches what
  // now sits at 0, 1 or 2.
  bool isClosedStreamStandIn(const InputFile& file) override {
    const std::optional<FileIdentity> identity = file.identity();
    if (!identity) return false;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      struct stat info;
      if (wasClosedAtStart(fd) && ::fstat(fd, &info) == 0 && identityOf(info) == *identity)
        return true;
    }
    return false;
  }
};

}  // namespace

FileSystem& posixFileSystem() {
  static PosixFileSystem instance;
  return instance;
}

}  // namespace platform
