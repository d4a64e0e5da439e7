// The judge's work files through openat(2) and friends: every open is
// O_NONBLOCK, and O_NOFOLLOW unless the caller follows links, and what it
// opened is checked with fstat before a byte is read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/posix/folder_entries.h"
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
      // With a limit of 100000 and full reads, the first asks for 65536 bytes and the second for
      // 34464; the next turn stops at the limit without looking whether more follows, so a longer
      // source is cut and still counts as copied.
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
  // The close runs in every case. After an earlier failure its own result is ignored, so the first
  // message stays; after a good write a close error turns success into failure.
  if (::close(fd) == 0 || !written) return written;
  failure = "cannot write " + path + ": " + errnoText(errno);
  return false;
}

// The text of the link name in the folder open as at.
std::optional<std::string> linkTextAt(int at, const std::string& name) {
  // readlinkat cuts a long text without an error, so a result that fills the buffer may be
  // incomplete and is tried again with four times the room: 255 bytes fit the first buffer, 256 go
  // on to 1024. The last try has 1 MiB.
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
  // 0555 becomes 0755 and 0070 becomes 0770; set-id and sticky bits are dropped.
  return (mode & 0777) | 0700;
}

// Makes the copy of a folder of this mode, name in the folder open as at,
// and opens it; -1 with failure set when it cannot.
int makeFolderCopy(int at, const std::string& name, mode_t mode, const std::string& path,
                   std::string& failure) {
  int made = -1;
  // An existing name fails with EEXIST, so the copy starts from a folder made here and empty. The
  // real mode comes by fchmod, which the umask does not narrow, unlike mkdirat's.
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
  const int error = forEachEntry(entries, [&](const dirent& entry) {
    const std::string name = entry.d_name;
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
        return false;
      }
      const int made = makeFolderCopy(to, name, info.st_mode, target, failure);
      if (made < 0) {
        ::close(inner);
        copied = false;
        return false;
      }
      copied = copyInto(inner, made, source, target, failure);
    } else {
      failure = source + " is " + kindOf(info.st_mode);
      copied = false;
    }
    return copied;
  });
  if (error != 0) {
    failure = "cannot read the folder " + fromPath + ": " + errnoText(error);
    copied = false;
  }
  ::closedir(entries);
  ::close(to);
  return copied;
}

// A folder on the way down from the one being emptied. A tree the solution
// made may be deeper than any stack and hold more folders than there are
// descriptors, so the walk keeps its way on the heap and holds only the
// folder it is in: it goes down by openat and climbs back by "..", which
// must lead to the very folder it came from.
struct WayDown {
  std::string name;  // in the folder above; empty at the top
  dev_t device = 0;  // the folder's own, for the climb back to it
  ino_t inode = 0;
  std::vector<std::string> subfolders;  // found in it and not yet removed
  bool scanned = false;                 // read through to its end
};

// The folders a scan collects before it goes down into them: a folder of
// very many holds only this many names at once, and is read again.
constexpr std::size_t SUBFOLDER_BATCH = 1024;

// A path for a failure: the folder emptied, the way down (its middle left
// out when it is long) and the entry.
std::string pathOnTheWay(const std::string& top, const std::vector<WayDown>& way,
                         const std::string& name) {
  constexpr std::size_t SHOWN = 3;  // at each end of a long way
  std::string path = top;
  const std::size_t below = way.size() - 1;
  for (std::size_t i = 1; i < way.size(); ++i) {
    if (below > 2 * SHOWN && i == SHOWN + 1) {
      path += "/...";
      i = way.size() - SHOWN - 1;
      continue;
    }
    path += "/" + way[i].name;
  }
  if (!name.empty()) path += "/" + name;
  if (below > 2 * SHOWN) path += " (" + std::to_string(below) + " folders down)";
  return path;
}

// Opens the folder name in the folder open as at to be emptied, never
// through a link, and lets its owner list, enter and change it, which the
// solution may have forbidden; the folder's list comes back, or none with
// why set. A folder closed to reading is opened to its owner before it is
// opened: nothing runs by then that could put a link in its place between
// the look and the change.
DIR* openFolderToEmpty(int at, const std::string& name, struct stat& info, std::string& why) {
  const auto open = [&] {
    return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  };
  int fd = open();
  if (fd < 0 && errno == EACCES) {
    if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode) &&
        ::fchmodat(at, name.c_str(), (info.st_mode & 07777) | 0700, 0) == 0) {
      fd = open();
    } else {
      errno = EACCES;
    }
  }
  DIR* entries = nullptr;
  if (fd >= 0 && ::fstat(fd, &info) == 0 &&
      ((info.st_mode & 0700) == 0700 || ::fchmod(fd, (info.st_mode & 07777) | 0700) == 0)) {
    entries = ::fdopendir(fd);
  }
  if (!entries) {
    why = errnoText(errno);
    if (fd >= 0) ::close(fd);
  }
  return entries;
}

// Reads the last folder on the way, open as entries, from where its list
// stands: removes what is no folder and collects the folders, a batch of
// them at most.
bool scanFolder(DIR* entries, const std::string& top, std::vector<WayDown>& way,
                std::string& failure) {
  WayDown& here = way.back();
  const int fd = ::dirfd(entries);
  here.scanned = true;
  bool removed = true;
  const int error = forEachEntry(entries, [&](const dirent& entry) {
    const std::string name = entry.d_name;
    bool folder = entry.d_type == DT_DIR;
    if (!folder) {
      if (::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
      const int refusal = errno;
      // Linux says EISDIR of a folder, POSIX EPERM, which may also be a
      // file that cannot go.
      struct stat info;
      folder = refusal == EISDIR ||
               (refusal == EPERM && ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(info.st_mode));
      if (!folder) {
        failure = "cannot remove " + pathOnTheWay(top, way, name) + ": " + errnoText(refusal);
        removed = false;
        return false;
      }
    }
    here.subfolders.push_back(name);
    if (here.subfolders.size() == SUBFOLDER_BATCH) {
      here.scanned = false;
      return false;
    }
    return true;
  });
  if (error != 0) {
    failure = "cannot read " + pathOnTheWay(top, way, "") + ": " + errnoText(error);
    return false;
  }
  return removed;
}

// Removes everything in the folder whose list is open as entries (taken),
// of this identity, without recursion and holding two descriptors at most;
// a link is removed, never followed.
bool emptyAt(DIR* entries, const struct stat& identity, const std::string& path,
             std::string& failure) {
  std::vector<WayDown> way(1);
  way[0].device = identity.st_dev;
  way[0].inode = identity.st_ino;
  DIR* here = entries;
  bool emptied = true;
  while (emptied) {
    WayDown& level = way.back();
    if (level.subfolders.empty() && !level.scanned) {
      emptied = scanFolder(here, path, way, failure);
      continue;
    }
    if (!level.subfolders.empty()) {
      // Down into the next folder; its list starts afresh.
      const std::string name = std::move(level.subfolders.back());
      level.subfolders.pop_back();
      struct stat info;
      std::string why;
      DIR* inner = openFolderToEmpty(::dirfd(here), name, info, why);
      if (!inner) {
        failure = "cannot open the folder " + pathOnTheWay(path, way, name) + ": " + why;
        emptied = false;
        break;
      }
      ::closedir(here);
      here = inner;
      way.push_back({name, info.st_dev, info.st_ino, {}, false});
      continue;
    }
    if (way.size() == 1) break;
    // This folder is empty: back up to the one above, whose list starts
    // afresh too, and remove it there.
    const WayDown& above = way[way.size() - 2];
    const int outer =
        ::openat(::dirfd(here), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat arrived;
    const bool known = outer >= 0 && ::fstat(outer, &arrived) == 0;
    const bool back = known && arrived.st_dev == above.device && arrived.st_ino == above.inode;
    DIR* outerEntries = back ? ::fdopendir(outer) : nullptr;
    if (!outerEntries) {
      failure = "cannot climb back from " + pathOnTheWay(path, way, "") + ": " +
                (known && !back ? std::string("the folder above has moved") : errnoText(errno));
      if (outer >= 0) ::close(outer);
      emptied = false;
      break;
    }
    ::closedir(here);
    here = outerEntries;
    const std::string name = std::move(level.name);
    way.pop_back();
    if (::unlinkat(::dirfd(here), name.c_str(), AT_REMOVEDIR) != 0) {
      failure = "cannot remove " + pathOnTheWay(path, way, name) + ": " + errnoText(errno);
      emptied = false;
    }
  }
  ::closedir(here);
  return emptied;
}

}  // namespace

bool makeFolder(const std::string& path, std::string& failure) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  failure = "cannot make the folder " + path + ": " + errnoText(errno);
  return false;
}

bool emptyFolder(const std::string& path, std::string& failure) {
  struct stat identity;
  std::string why;
  DIR* entries = openFolderToEmpty(AT_FDCWD, path, identity, why);
  if (!entries) {
    failure = "cannot open the folder " + path + ": " + why;
    return false;
  }
  return emptyAt(entries, identity, path, failure);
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
  // ENOTDIR comes when a part before the last is no folder, as in file/x. Other errors, such as a
  // closed folder on the way, do not prove absence. A dangling link is missing when followed,
  // other when not.
  if (result != 0) return errno == ENOENT || errno == ENOTDIR ? PathKind::missing : PathKind::other;
  if (S_ISREG(info.st_mode)) return PathKind::regularFile;
  if (S_ISDIR(info.st_mode)) return PathKind::folder;
  return PathKind::other;
}

bool isExecutableFile(const std::string& path, Links links) {
  struct stat info;
  const int result =
      links == Links::followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
  // One x bit of the three is enough, so this does not tell whether this process may execute the
  // file.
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
  // Opened before the target is unlinked, so a source that cannot be opened leaves the old target
  // in place.
  const int in = openRegular(from, links, failure);
  if (in < 0) return false;
  ::unlink(to.c_str());
  // After the unlink O_EXCL makes a new file, so other hard links to an old target keep their
  // bytes. The source's mode is not carried over: the copy gets 0644 less the umask.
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
  // No O_NOFOLLOW here: from itself may be a link to a folder, while links inside are copied as
  // links.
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
  // Takes both descriptors, so neither is closed here. On failure the part copied so far stays at
  // to.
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
  // Set after the write, since writing to a file can clear its set-id bits, which 07777 lets
  // through.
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
  // A limit of 0 gives an empty text without a read. A longer file is cut at limit without a
  // failure, so a result of exactly limit bytes may be only its beginning.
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
  std::vector<std::string> names;
  const int error =
      forEachEntry(path.c_str(), [&](const dirent& entry) { names.emplace_back(entry.d_name); });
  if (error != 0) {
    failure = "cannot read the folder " + path + ": " + errnoText(error);
    return std::nullopt;
  }
  return names;
}

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  // getcwd fails when the path with its null needs more than 4096 bytes or the folder is gone; the
  // empty result is the only sign.
  if (!::getcwd(here, sizeof here)) return "";
  // Joined as text: .. and links stay as they are, and an empty path gives the current folder with
  // a slash at the end.
  return std::string(here) + "/" + path;
}

}  // namespace platform
