#include "platform/posix/run_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/posix/posix_errors.h"
#include "platform/posix/write_all.h"

namespace platform {
namespace {

// Opens a file for the program, or says why it could not. A file to read is
// opened without blocking, so that a FIFO with no writer never hangs the
// runner, and must be a regular file or a device; a file to write is
// opened so too, and must be one as well. The descriptor comes back still
// without blocking, and what it is in info: the caller makes it blocking
// once it knows it hands it to a program as it is.
Descriptor openFor(const std::string& path, bool writing, struct stat& info, std::string& failure) {
  const char* name = path.empty() ? "/dev/null" : path.c_str();
  int opened;
  do {
    opened = writing ? ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666)
                     : ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (opened < 0 && errno == EINTR);
  Descriptor fd(opened);
  if (!fd.valid()) {
    failure =
        std::string(writing ? "cannot create " : "cannot open ") + name + ": " + errnoText(errno);
    return fd;
  }
  const char* wrong = nullptr;
  if (::fstat(fd.get(), &info) != 0) {
    wrong = "it cannot be examined";
  } else if (S_ISDIR(info.st_mode)) {
    wrong = "it is a folder";
  } else if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) {
    wrong = "it is not a regular file";
  }
  if (wrong) {
    failure = std::string(writing ? "cannot create " : "cannot open ") + name + ": " + wrong;
    return Descriptor();
  }
  return fd;
}

Descriptor openFor(const std::string& path, bool writing, std::string& failure) {
  struct stat info;
  return openFor(path, writing, info, failure);
}

// The program gets a file as an ordinary one, blocking. The open set no
// other flag that F_SETFL changes, so none is read first.
void makeBlocking(int fd) {
  ::fcntl(fd, F_SETFL, 0);
}

bool isRegular(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

std::uint64_t sizeOf(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Copies from `from` to `to`, at most limit bytes (0: all), from where
// `from` stands or, where at is given, from that offset of it (its own
// place left as it was). size, where known, is how much there is: the copy
// then stops there without asking for more. 0, or the errno of the step
// that failed; copied says how much went.
int copyBytes(int from, int to, std::uint64_t limit, std::uint64_t& copied, off_t* at = nullptr,
              std::optional<std::uint64_t> size = std::nullopt) {
  copied = 0;
  if (size && (limit == 0 || *size < limit)) limit = *size;
  if (size && limit == 0) return 0;
  char buffer[64 * 1024];
  for (;;) {
    std::size_t want = sizeof buffer;
    if (limit > 0) {
      if (copied >= limit) return 0;
      if (limit - copied < want) want = static_cast<std::size_t>(limit - copied);
    }
    ssize_t got = ::sendfile(to, from, at, want);
    if (got < 0 && (errno == EINVAL || errno == ENOSYS)) {
      got = at ? ::pread(from, buffer, want, *at) : ::read(from, buffer, want);
      if (got > 0) {
        if (at) *at += got;
        if (const int error = writeAll(to, buffer, static_cast<std::size_t>(got))) return error;
      }
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    copied += static_cast<std::uint64_t>(got);
  }
}

// A memory file holding a copy of what fd holds, sealed against every
// change: none with failure set when it cannot be made.
Descriptor sealedCopy(int fd, std::uint64_t size, const std::string& name, std::string& failure) {
  Descriptor copy(::memfd_create("input", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!copy.valid()) {
    failure = "cannot make a copy of " + name + ": " + errnoText(errno);
    return copy;
  }
  std::uint64_t copied = 0;
  int error = copyBytes(fd, copy.get(), 0, copied, nullptr, size);
  if (error == 0 && (::lseek(copy.get(), 0, SEEK_SET) != 0 ||
                     ::fcntl(copy.get(), F_ADD_SEALS,
                             F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0)) {
    error = errno;
  }
  if (error != 0) {
    failure = "cannot make a copy of " + name + ": " + errnoText(error);
    return Descriptor();
  }
  return copy;
}

}  // namespace

bool RunFiles::openStreams(const ChildCommand& command, std::string& failure) {
  const std::string* paths[3] = {&command.standardInput, &command.standardOutput,
                                 &command.standardError};
  for (int i = 0; i < 3; ++i) {
    streams_[i] = openFor(*paths[i], i > 0, opened_[i], failure);
    if (!streams_[i].valid()) {
      for (Descriptor& stream : streams_) stream.reset();
      return false;
    }
  }
  return true;
}

void RunFiles::makeStreamsBlocking() {
  for (const Descriptor& stream : streams_) makeBlocking(stream.get());
}

bool RunFiles::makeBoxCopies(const ChildCommand& command, std::string& failure) {
  if (S_ISREG(opened_[0].st_mode)) {
    Descriptor copy = sealedCopy(streams_[0].get(), static_cast<std::uint64_t>(opened_[0].st_size),
                                 command.standardInput, failure);
    if (!copy.valid()) return false;
    streams_[0] = std::move(copy);
  } else {
    makeBlocking(streams_[0].get());
  }
  const char* names[3] = {"", "output", "error"};
  for (int i = 1; i < 3; ++i) {
    // /dev/null stays itself: nothing of the caller's shows through it.
    if (!S_ISREG(opened_[i].st_mode)) {
      makeBlocking(streams_[i].get());
      continue;
    }
    // No MFD_ALLOW_SEALING: the program cannot seal it against its own
    // copying out.
    Descriptor memory(::memfd_create(names[i], MFD_CLOEXEC));
    if (!memory.valid()) {
      failure = std::string("cannot make the program's ") + names[i] + " file: " + errnoText(errno);
      return false;
    }
    targets_[i] = std::move(streams_[i]);
    streams_[i] = std::move(memory);
  }
  for (const auto& [name, path] : command.placedFiles) {
    struct stat info;
    placed_.push_back(openFor(path, false, info, failure));
    if (!placed_.back().valid()) return false;
    if (!S_ISREG(info.st_mode)) {
      failure = "cannot open " + path + ": it is not a regular file";
      return false;
    }
  }
  for (const auto& [name, path] : command.takenFiles) {
    taken_.push_back(openFor(path, true, failure));
    if (!taken_.back().valid()) return false;
  }
  return true;
}

std::vector<int> RunFiles::boxDescriptors() const {
  std::vector<int> all;
  for (const Descriptor& stream : streams_) all.push_back(stream.get());
  for (const Descriptor& fd : placed_) all.push_back(fd.get());
  for (const Descriptor& fd : taken_) all.push_back(fd.get());
  return all;
}

bool RunFiles::copyOutputsOut(const ChildCommand& command, std::uint64_t limit, std::int32_t taken,
                              std::uint64_t& largest, std::string& failure) {
  largest = 0;
  bool copiedAll = true;
  for (int i = 1; i < 3; ++i) {
    const int stream = streams_[i].get();
    if (!targets_[i].valid()) {
      if (i == 1 && S_ISREG(opened_[i].st_mode)) largest = sizeOf(stream);
      continue;
    }
    // From the memory file's start, whatever the program left its place at.
    const std::uint64_t size = sizeOf(stream);
    if (i == 1) largest = size;
    std::uint64_t copied = 0;
    off_t at = 0;
    const int error = copyBytes(stream, targets_[i].get(), limit, copied, &at, size);
    if (error != 0 && copiedAll) {
      failure = std::string("cannot copy out the program's ") + (i == 1 ? "output" : "errors") +
                ": " + errnoText(error);
      copiedAll = false;
    }
  }
  // The box's keeper wrote the taken files, each up to the limit and a byte.
  for (std::size_t i = 0; i < taken_.size(); ++i) {
    if (taken & (std::int32_t{1} << i)) {
      largest = std::max(largest, sizeOf(taken_[i].get()));
    } else if (::unlink(command.takenFiles[i].second.c_str()) != 0 && errno != ENOENT &&
               copiedAll) {
      failure = "cannot remove " + command.takenFiles[i].second + ": " + errnoText(errno);
      copiedAll = false;
    }
  }
  return copiedAll;
}

bool placeFilesIn(const ChildCommand& command, std::string& failure) {
  for (const auto& [name, path] : command.placedFiles) {
    const Descriptor from = openFor(path, false, failure);
    if (!from.valid()) return false;
    const std::string target = command.workingDirectory + "/" + name;
    Descriptor to(
        isRegular(from.get())
            ? ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644)
            : -1);
    std::uint64_t copied = 0;
    int error = !to.valid() ? (isRegular(from.get()) ? errno : EINVAL)
                            : copyBytes(from.get(), to.get(), 0, copied);
    if (const int closing = to.close(); closing != 0 && error == 0) error = closing;
    if (error != 0) {
      failure = "cannot copy " + path + " to " + target + ": " + errnoText(error);
      return false;
    }
  }
  return true;
}

bool takeFilesOut(const ChildCommand& command, std::uint64_t limit, std::uint64_t& largest,
                  std::string& failure) {
  largest = 0;
  for (const auto& [name, path] : command.takenFiles) {
    const std::string written = command.workingDirectory + "/" + name;
    const Descriptor from(::open(written.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from.valid() || !isRegular(from.get())) continue;
    Descriptor to = openFor(path, true, failure);
    if (!to.valid()) return false;
    std::uint64_t copied = 0;
    int error = copyBytes(from.get(), to.get(), limit, copied);
    largest = std::max(largest, copied);
    if (const int closing = to.close(); closing != 0 && error == 0) error = closing;
    if (error != 0) {
      failure = "cannot copy " + written + " to " + path + ": " + errnoText(error);
      return false;
    }
  }
  return true;
}

}  // namespace platform
