// The judge's work files through openat(2) and friends: every open is
// O_NONBLOCK, and O_NOFOLLOW unless the caller follows links, and what it
// opened is checked with fstat before a byte is read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/posix_errors.h"
#include "platform/posix/write_all.h"
#include "platform/work_files.h"

namespace platform {
namespace {

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// Opens a regular file for reading (name relative to the folder open as
// at), or says why not. The descriptor comes back blocking: a regular file
// never waits, and anything else was refused before a byte was asked of it.
int openRegularAt(int at, const std::string& name, const std::string& path, Links links,
                  std::string& failure, struct stat* examined = nullptr) {
  const int noFollow = links == Links::followed ? 0 : O_NOFOLLOW;
  int fd;
  do {
    fd = ::openat(at, name.c_str(), O_RDONLY | O_CLOEXEC | noFollow | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure = errno == ELOOP && noFollow ? path + " is a symbolic link"
                                         : "cannot open " + path + ": " + errnoText(errno);
    return -1;
  }
  struct stat info;
  const bool known = ::fstat(fd, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    failure = path + " is " + (known ? kindOf(info.st_mode) : "unreadable");
    ::close(fd);
    return -1;
  }
  // O_NONBLOCK stays: a regular file's reads never wait on it, and the
  // judge alone reads this one.
  if (examined) *examined = info;
  return fd;
}

int openRegular(const std::string& path, Links links, std::string& failure) {
  return openRegularAt(AT_FDCWD, path, path, links, failure);
}

// Copies the bytes of in to out, at most limit of them when limit is not 0.
bool copyBytes(int in, int out, std::uint64_t limit, const std::string& from, const std::string& to,
               std::string& failure, std::uint64_t& total) {
  char buffer[65536];
  total = 0;
  for (;;) {
    std::size_t want = sizeof buffer;
    if (limit > 0) {
      if (total >= limit) return true;
      want = static_cast<std::size_t>(std::min<std::uint64_t>(want, limit - total));
    }
    const ssize_t got = ::read(in, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = "cannot read " + from + ": " + errnoText(errno);
      return false;
    }
    if (got == 0) return true;
    if (const int error = writeAll(out, buffer, static_cast<std::size_t>(got))) {
      failure = "cannot write " + to + ": " + errnoText(error);
      return false;
    }
    total += static_cast<std::uint64_t>(got);
  }
}

// Closes a file written to, where a failure can still be a write's.
bool closeWritten(int fd, const std::string& path, bool written, std::string& failure) {
  if (::close(fd) == 0 || !written) return written;
  failure = "cannot write " + path + ": " + errnoText(errno);
  return false;
}

// The text of the link name in the folder open as at.
std::optional<std::string> linkTextAt(int at, const std::string& name) {
  for (std::size_t size = 256; size <= (std::size_t{1} << 20); size *= 4) {
    std::string text(size, '\0');
    const ssize_t length = ::readlinkat(at, name.c_str(), text.data(), size);
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < size) {
      text.resize(static_cast<std::size_t>(length));
      return text;
    }
  }
  errno = ENAMETOOLONG;
  return std::nullopt;
}

// A folder's permission bits in its copy: its owner can always write there
// and clear it.
mode_t folderCopyMode(mode_t mode) {
  return (mode & 0777) | 0700;
}

// Makes the copy of a folder of this mode, name in the folder open as at,
// and opens it; -1 with failure set when it cannot.
int makeFolderCopy(int at, const std::string& name, mode_t mode, const std::string& path,
                   std::string& failure) {
  int made = -1;
  if (::mkdirat(at, name.c_str(), 0700) == 0) {
    made = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (made >= 0 && ::fchmod(made, folderCopyMode(mode)) == 0) return made;
  failure = "cannot make the folder " + path + ": " + errnoText(errno);
  if (made >= 0) ::close(made);
  return -1;
}

// Copies everything in the folder open as from into the empty folder open
// as to; both descriptors are taken.
bool copyInto(int from, int to, const std::string& fromPath, const std::string& toPath,
              std::string& failure) {
  DIR* entries = ::fdopendir(from);
  if (!entries) {
    failure = "cannot read the folder " + fromPath + ": " + errnoText(errno);
    ::close(from);
    ::close(to);
    return false;
  }
  bool copied = true;
  while (copied) {
    errno = 0;
    const dirent* entry = ::readdir(entries);
    if (!entry) {
      if (errno != 0) {
        failure = "cannot read the folder " + fromPath + ": " + errnoText(errno);
        copied = false;
      }
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string source = fromPath + "/" + name, target = toPath + "/" + name;
    const int at = ::dirfd(entries);
    struct stat info;
    if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      failure = "cannot examine " + source + ": " + errnoText(errno);
      copied = false;
    } else if (S_ISLNK(info.st_mode)) {
      const std::optional<std::string> text = linkTextAt(at, name);
      if (!text) {
        failure = "cannot read the link " + source + ": " + errnoText(errno);
        copied = false;
      } else if (::symlinkat(text->c_str(), to, name.c_str()) != 0) {
        failure = "cannot make the link " + target + ": " + errnoText(errno);
        copied = false;
      }
    } else if (S_ISREG(info.st_mode)) {
      const int in = openRegularAt(at, name, source, Links::notFollowed, failure, &info);
      const int out = in < 0 ? -1
                             : ::openat(to, name.c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (in >= 0 && out < 0) failure = "cannot create " + target + ": " + errnoText(errno);
      std::uint64_t total = 0;
      copied = out >= 0 && copyBytes(in, out, 0, source, target, failure, total);
      if (copied && ::fchmod(out, info.st_mode & 0777) != 0) {
        failure = "cannot set the mode of " + target + ": " + errnoText(errno);
        copied = false;
      }
      if (in >= 0) ::close(in);
      if (out >= 0) copied = closeWritten(out, target, copied, failure);
    } else if (S_ISDIR(info.st_mode)) {
      const int inner = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner < 0) {
        failure = "cannot open the folder " + source + ": " + errnoText(errno);
        copied = false;
        break;
      }
      const int made = makeFolderCopy(to, name, info.st_mode, target, failure);
      if (made < 0) {
        ::close(inner);
        copied = false;
        break;
      }
      copied = copyInto(inner, made, source, target, failure);
    } else {
      failure = source + " is " + kindOf(info.st_mode);
      copied = false;
    }
  }
  ::closedir(entries);
  ::close(to);
  return copied;
}

// Removes everything in the folder open as fd.
bool emptyAt(int fd, const std::string& path, std::string& failure) {
  DIR* entries = ::fdopendir(fd);
  if (!entries) {
    failure = "cannot read " + path + ": " + errnoText(errno);
    ::close(fd);
    return false;
  }
  bool emptied = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(entries);
    if (!entry) {
      if (errno != 0) {
        failure = "cannot read " + path + ": " + errnoText(errno);
        emptied = false;
      }
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::unlinkat(::dirfd(entries), name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) {
      failure = "cannot remove " + path + "/" + name + ": " + errnoText(errno);
      emptied = false;
      break;
    }
    // A folder: emptied first. One left unreadable by its owner is made
    // readable again, since the judge owns it.
    const auto openChild = [&] {
      return ::openat(::dirfd(entries), name.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    };
    int opened = openChild();
    if (opened < 0 && errno == EACCES) {
      ::fchmodat(::dirfd(entries), name.c_str(), 0700, 0);
      opened = openChild();
    }
    if (opened < 0 || !emptyAt(opened, path + "/" + name, failure) ||
        ::unlinkat(::dirfd(entries), name.c_str(), AT_REMOVEDIR) != 0) {
      if (failure.empty()) failure = "cannot remove " + path + "/" + name + ": " + errnoText(errno);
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
  failure = "cannot make the folder " + path + ": " + errnoText(errno);
  return false;
}

bool emptyFolder(const std::string& path, std::string& failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    failure = "cannot open the folder " + path + ": " + errnoText(errno);
    return false;
  }
  return emptyAt(fd, path, failure);
}

bool removeTree(const std::string& path, std::string& failure) {
  if (!emptyFolder(path, failure)) return false;
  if (::rmdir(path.c_str()) == 0) return true;
  failure = "cannot remove the folder " + path + ": " + errnoText(errno);
  return false;
}

PathKind pathKind(const std::string& path, Links links) {
  struct stat info;
  const int result =
      links == Links::followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  if (result != 0) return errno == ENOENT || errno == ENOTDIR ? PathKind::missing : PathKind::other;
  if (S_ISREG(info.st_mode)) return PathKind::regularFile;
  if (S_ISDIR(info.st_mode)) return PathKind::folder;
  return PathKind::other;
}

bool isExecutableFile(const std::string& path, Links links) {
  struct stat info;
  const int result =
      links == Links::followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  return result == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

bool isRegularFile(const std::string& path, std::string& failure) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    failure = "cannot open " + path + ": " + errnoText(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) return true;
  failure = path + " is " + kindOf(info.st_mode);
  return false;
}

bool copyRegularFile(const std::string& from, const std::string& to, std::uint64_t limit,
                     std::string& failure, std::uint64_t* copiedBytes, Links links) {
  const int in = openRegular(from, links, failure);
  if (in < 0) return false;
  ::unlink(to.c_str());
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (out < 0) {
    failure = "cannot create " + to + ": " + errnoText(errno);
    ::close(in);
    return false;
  }
  std::uint64_t total = 0;
  const bool copied = copyBytes(in, out, limit, from, to, failure, total);
  ::close(in);
  if (copiedBytes) *copiedBytes = total;
  return closeWritten(out, to, copied, failure);
}

bool copyTree(const std::string& from, const std::string& to, std::string& failure) {
  const int source = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (source < 0) {
    failure = "cannot open the folder " + from + ": " + errnoText(errno);
    return false;
  }
  struct stat info;
  if (::fstat(source, &info) != 0) {
    failure = "cannot make the folder " + to + ": " + errnoText(errno);
    ::close(source);
    return false;
  }
  const int made = makeFolderCopy(AT_FDCWD, to, info.st_mode, to, failure);
  if (made < 0) {
    ::close(source);
    return false;
  }
  return copyInto(source, made, from, to, failure);
}

bool createFile(const std::string& path, const std::string& bytes, unsigned mode,
                std::string& failure) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    failure = "cannot create " + path + ": " + errnoText(errno);
    return false;
  }
  bool written = true;
  if (const int error = writeAll(fd, bytes.data(), bytes.size())) {
    failure = "cannot write " + path + ": " + errnoText(error);
    written = false;
  }
  if (written && ::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) {
    failure = "cannot set the mode of " + path + ": " + errnoText(errno);
    written = false;
  }
  return closeWritten(fd, path, written, failure);
}

bool setFileMode(const std::string& path, unsigned mode, std::string& failure) {
  // chmod(2) follows a link, and Linux refuses fchmodat's no-follow flag:
  // the path is examined first. Only the judge's own files are set.
  if (!isRegularFile(path, failure)) return false;
  if (::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0) return true;
  failure = "cannot set the mode of " + path + ": " + errnoText(errno);
  return false;
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           std::string& failure, Links links) {
  const int fd = openRegular(path, links, failure);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = "cannot read " + path + ": " + errnoText(errno);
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
    failure = "cannot read the folder " + path + ": " + errnoText(errno);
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
    failure = "cannot read the folder " + path + ": " + errnoText(error);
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
