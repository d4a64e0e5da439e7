// The judge's work files through openat(2) and friends: every open is
// O_NOFOLLOW | O_NONBLOCK, and what it opened is checked with fstat before a
// byte is read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/work_files.h"

namespace platform {
namespace {

std::string errorText(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// Opens a regular file for reading, or says why not.
int openRegular(const std::string& path, std::string& failure) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure = errno == ELOOP ? path + " is a symbolic link"
                             : "cannot open " + path + ": " + errorText(errno);
    return -1;
  }
  struct stat info;
  const bool examined = ::fstat(fd, &info) == 0;
  if (!examined || !S_ISREG(info.st_mode)) {
    failure = path + " is " + (examined ? kindOf(info.st_mode) : "unreadable");
    ::close(fd);
    return -1;
  }
  return fd;
}

// Removes everything in the folder open as fd.
bool emptyAt(int fd, const std::string& path, std::string& failure) {
  DIR* entries = ::fdopendir(fd);
  if (!entries) {
    failure = "cannot read " + path + ": " + errorText(errno);
    ::close(fd);
    return false;
  }
  bool emptied = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(entries);
    if (!entry) {
      if (errno != 0) {
        failure = "cannot read " + path + ": " + errorText(errno);
        emptied = false;
      }
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::unlinkat(::dirfd(entries), name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) {
      failure = "cannot remove " + path + "/" + name + ": " + errorText(errno);
      emptied = false;
      break;
    }
    // A folder: emptied first. One left unreadable by its owner is made
    // readable again, since the judge owns it.
    const int child =
        ::openat(::dirfd(entries), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0 && errno == EACCES) {
      ::fchmodat(::dirfd(entries), name.c_str(), 0700, 0);
    }
    const int opened = child >= 0 ? child
                                  : ::openat(::dirfd(entries), name.c_str(),
                                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0 || !emptyAt(opened, path + "/" + name, failure) ||
        ::unlinkat(::dirfd(entries), name.c_str(), AT_REMOVEDIR) != 0) {
      if (failure.empty()) failure = "cannot remove " + path + "/" + name + ": " + errorText(errno);
      emptied = false;
      break;
    }
  }
  ::closedir(entries);
  return emptied;
}

}  // namespace

bool makeFolder(const std::string& path, std::string& failure) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  failure = "cannot make the folder " + path + ": " + errorText(errno);
  return false;
}

bool emptyFolder(const std::string& path, std::string& failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    failure = "cannot open the folder " + path + ": " + errorText(errno);
    return false;
  }
  return emptyAt(fd, path, failure);
}

bool removeTree(const std::string& path, std::string& failure) {
  if (!emptyFolder(path, failure)) return false;
  if (::rmdir(path.c_str()) == 0) return true;
  failure = "cannot remove the folder " + path + ": " + errorText(errno);
  return false;
}

bool isRegularFile(const std::string& path, std::string& failure) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    failure = "cannot open " + path + ": " + errorText(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) return true;
  failure = path + " is " + kindOf(info.st_mode);
  return false;
}

bool copyRegularFile(const std::string& from, const std::string& to, std::uint64_t limit,
                     std::string& failure, std::uint64_t* copiedBytes) {
  const int in = openRegular(from, failure);
  if (in < 0) return false;
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  ::unlink(to.c_str());
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) {
    failure = "cannot create " + to + ": " + errorText(errno);
    ::close(in);
    return false;
  }
  bool copied = true;
  std::uint64_t total = 0;
  char buffer[65536];
  for (;;) {
    std::size_t want = sizeof buffer;
    if (limit > 0) {
      if (total >= limit) break;
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, limit - total));
    }
    const ssize_t got = ::read(in, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = "cannot read " + from + ": " + errorText(errno);
      copied = false;
      break;
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        failure = "cannot write " + to + ": " + errorText(put < 0 ? errno : ENOSPC);
        copied = false;
        break;
      }
      done += put;
    }
    if (!copied) break;
    total += static_cast<std::uint64_t>(got);
  }
  ::close(in);
  if (copiedBytes) *copiedBytes = total;
  if (::close(out) != 0 && copied) {
    failure = "cannot write " + to + ": " + errorText(errno);
    copied = false;
  }
  return copied;
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           std::string& failure) {
  const int fd = openRegular(path, failure);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = "cannot read " + path + ": " + errorText(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

std::optional<std::vector<std::string>> folderEntries(const std::string& path,
                                                      std::string& failure) {
  DIR* entries = ::opendir(path.c_str());
  if (!entries) {
    failure = "cannot read the folder " + path + ": " + errorText(errno);
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(entries);
    if (!entry) break;
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int error = errno;
  ::closedir(entries);
  if (error != 0) {
    failure = "cannot read the folder " + path + ": " + errorText(error);
    return std::nullopt;
  }
  return names;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (!::getcwd(here, sizeof here)) return "";
  return std::string(here) + "/" + path;
}

}  // namespace platform
