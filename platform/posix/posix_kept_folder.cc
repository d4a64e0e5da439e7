// The kept folder through a descriptor held open, and openat(2), mkdirat(2)
// with O_NOFOLLOW and O_EXCL below it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kept_folder.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/folder_entries.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/write_all.h"

namespace platform {
namespace {

// O_NOFOLLOW refuses a link in the last part of name only; links in earlier parts are still
// followed. That is why openParent passes one part at a time.
int openFolderAt(int at, const std::string& name) {
  int fd;
  do {
    fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether the folder open as fd holds nothing; errno set when it cannot
// be read.
bool isEmptyFolder(int fd, bool& empty) {
  // closedir closes the descriptor that fdopendir took over, so the walk gets a duplicate and the
  // caller's fd stays open.
  const int copy = ::dup(fd);
  if (copy < 0) return false;
  DIR* entries = ::fdopendir(copy);
  if (!entries) {
    ::close(copy);
    return false;
  }
  empty = true;
  const int error = forEachEntry(entries, [&](const dirent&) {
    empty = false;
    return false;
  });
  ::closedir(entries);
  // closedir may change errno, so the walk's own error is put back for the caller's message.
  errno = error;
  return error == 0;
}

// Owns fd, and reaches everything below the folder through it, so renaming or replacing the folder
// at path_ later does not lead the writes elsewhere. path_ serves the messages alone.
class PosixKeptFolder final : public KeptFolder {
 public:
  PosixKeptFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixKeptFolder() override { ::close(fd_); }

  // Makes the last part only: for "a/b", "a" must have been made before. A name that exists
  // already is a failure.
  bool makeFolder(const std::string& relative, std::string& failure) override {
    std::string name;
    Descriptor parent(openParent(relative, name, failure));
    if (parent.get() < 0) return false;
    if (::mkdirat(parent.get(), name.c_str(), 0777) == 0) return true;
    failure = "cannot make the folder " + shown(relative) + ": " + errnoText(errno);
    return false;
  }

  // The target must not exist yet, and its parent folder must. A copy that fails midway leaves
  // what was written so far in place.
  bool copyIn(const std::string& from, const std::string& relative, std::string& failure) override {
    // O_NONBLOCK keeps the open from waiting for a writer when from is a FIFO, and O_NOCTTY keeps
    // a terminal from becoming the controlling one. The check below then refuses both, as neither
    // is a regular file.
    Descriptor in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info;
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      failure = "cannot read " + from + ": " +
                (in.get() < 0 ? errnoText(errno) : std::string("not a regular file"));
      return false;
    }
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);
    std::string name;
    Descriptor parent(openParent(relative, name, failure));
    if (parent.get() < 0) return false;
    Descriptor out(::openat(parent.get(), name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.get() < 0) {
      failure = "cannot create " + shown(relative) + ": " + errnoText(errno);
      return false;
    }
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure = "cannot read " + from + ": " + errnoText(errno);
        return false;
      }
      if (got == 0) break;
      if (const int error = writeAll(out.get(), buffer, static_cast<std::size_t>(got))) {
        failure = "cannot write " + shown(relative) + ": " + errnoText(error);
        return false;
      }
    }
    // Closed by hand because a late write error may show only here, and the destructor would drop
    // it.
    if (const int error = out.close()) {
      failure = "cannot write " + shown(relative) + ": " + errnoText(error);
      return false;
    }
    return true;
  }

 private:
  std::string shown(const std::string& relative) const { return path_ + "/" + relative; }

  // Opens the folder a relative path's last part lies in, every part on the
  // way without following a link; name becomes that last part.
  int openParent(const std::string& relative, std::string& name, std::string& failure) const {
    // The loop closes each folder it leaves and the caller closes the one returned, so it starts
    // from a duplicate; fd_ itself must stay open for the next call.
    int at = ::dup(fd_);
    if (at < 0) {
      failure = "cannot open the folder " + path_ + ": " + errnoText(errno);
      return -1;
    }
    std::size_t start = 0;
    // For "a/b/c.txt" this opens "a", then "b" below it, and returns b's descriptor with name
    // "c.txt". Without a slash the loop does not run and the kept folder itself is the parent.
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos;
         start = slash + 1) {
      const int next = openFolderAt(at, relative.substr(start, slash - start));
      // Saved before the close of the parent, which may overwrite it.
      const int error = errno;
      ::close(at);
      if (next < 0) {
        failure = "cannot open the folder " + shown(relative.substr(0, slash)) + ": " +
                  (error == ELOOP || error == ENOTDIR ? "it is no folder of the judge's"
                                                      : errnoText(error));
        return -1;
      }
      at = next;
    }
    name = relative.substr(start);
    return at;
  }

  int fd_;
  std::string path_;
};

}  // namespace

std::unique_ptr<KeptFolder> claimKeptFolder(const std::string& path, std::string& failure) {
  const std::string why = "cannot keep the files in " + path + ": ";
  // A name that exists is let through, for the checks below to judge. Missing parent folders are
  // not made.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    failure = why + errnoText(errno);
    return nullptr;
  }
  struct stat info;
  // lstat, not stat, so that a link at path is seen as the link and not as its target.
  if (::lstat(path.c_str(), &info) != 0) {
    failure = why + errnoText(errno);
    return nullptr;
  }
  if (S_ISLNK(info.st_mode)) {
    failure = why + "it is a symbolic link";
    return nullptr;
  }
  if (!S_ISDIR(info.st_mode)) {
    failure = why + "it is not a folder";
    return nullptr;
  }
  Descriptor folder(openFolderAt(AT_FDCWD, path));
  // What was opened is what was examined, and is the user's own.
  struct stat opened;
  if (folder.get() < 0 || ::fstat(folder.get(), &opened) != 0) {
    // ELOOP here means a link took the folder's place after the lstat; it is told as "not a
    // directory" and not as too many links.
    failure = why + errnoText(errno == ELOOP ? ENOTDIR : errno);
    return nullptr;
  }
  // Equal device and inode show that the folder opened is the one examined, and not another put at
  // path in between. The checks that follow use the descriptor, so they hold for this very folder.
  if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
    failure = why + "it changed while the judge looked at it";
    return nullptr;
  }
  if (opened.st_uid != ::geteuid()) {
    failure = why + "it is not yours (its owner is user " + std::to_string(opened.st_uid) + ")";
    return nullptr;
  }
  bool empty = false;
  if (!isEmptyFolder(folder.get(), empty)) {
    failure = why + errnoText(errno);
    return nullptr;
  }
  if (!empty) {
    failure = why + "it is not empty";
    return nullptr;
  }
  // release() hands the descriptor to the kept folder; otherwise it would be closed on return.
  return std::make_unique<PosixKeptFolder>(folder.release(), path);
}

}  // namespace platform
