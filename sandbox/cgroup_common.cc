// Theory of operation
//
// Create. The cgroups this process is in come from /proc/self/cgroup, the
// hierarchies' folders from /proc/self/mountinfo (sandbox/cgroup.cc). A
// box's folder is made with mkdir, never taken over when it exists; every
// file read or written later is opened then, close-on-exec, so that a run
// costs no path lookups.
//
// Count. CPU and peak come from the kernel's counters, which go on counting
// a process after it is gone. Counters the kernel cannot reset are read when
// a run begins and taken off.
//
// Kill. Ids read from cgroup.procs may be stale by the time they are
// signalled: a process can end and be reaped, and its id taken by a
// process outside. So each is opened as a pidfd, checked to be in the box
// by its /proc/PID/cgroup, and signalled through the pidfd: a process
// alive when signalled was alive when checked, so it was the one checked.
// v2's cgroup.kill needs none of that: the kernel kills the whole subtree
// and refuses forks while it does.
#include "sandbox/cgroup_common.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/folder_entries.h"
#include "platform/posix/posix_errors.h"
#include "sandbox/trace.h"

namespace sandbox {

using platform::Descriptor;
using platform::errnoText;

namespace {

// How long killAll() goes on: rounds of signals, each followed by a wait
// for the processes to end.
constexpr int KILL_ROUNDS = 20;
constexpr long KILL_WAIT_NANOSECONDS = 100'000'000;
// rmdir of a cgroup whose last process is still on its way out is refused
// for a moment.
constexpr int REMOVE_TRIES = 50;
// A cgroup that still holds more than this when a run is over is made anew
// before the next (see reset()).
constexpr std::uint64_t LEFTOVER_BYTES = 2 * 1024 * 1024;

int openRetried(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

// ---- Files and folders ----

int readAt(int fd, std::string& text, bool figures) {
  text.clear();
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    text.append(buffer, static_cast<std::size_t>(n));
    if (figures && static_cast<std::size_t>(n) < sizeof buffer) return 0;
    offset += n;
  }
}

int readFile(const std::string& path, std::string& text) {
  const Descriptor fd(openRetried(path, O_RDONLY));
  if (!fd.valid()) return errno;
  return readAt(fd.get(), text);
}

int writeAt(int fd, std::string_view text, const std::string& path) {
  if (tracing()) {
    std::string_view shown = text;
    while (!shown.empty() && shown.back() == '\n') shown.remove_suffix(1);
    noteCgroup("write " + std::string(shown) + " to " + path);
  }
  ssize_t n;
  do {
    n = ::pwrite(fd, text.data(), text.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  return static_cast<std::size_t>(n) == text.size() ? 0 : EIO;
}

int writeFile(const std::string& path, std::string_view text) {
  const Descriptor fd(openRetried(path, O_WRONLY));
  if (!fd.valid()) return errno;
  return writeAt(fd.get(), text, path);
}

int makeFolder(const std::string& path) {
  noteCgroup("mkdir " + path);
  return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno;
}

void noteCgroup(const std::string& what) {
  if (tracing()) trace("cgroup: " + what);
}

int subfolders(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  return platform::forEachEntry(path.c_str(), [&](const dirent& entry) {
    if (entry.d_type == DT_DIR && entry.d_name[0] != '.') names.emplace_back(entry.d_name);
  });
}

int removeTree(const std::string& path) {
  std::vector<std::string> names;
  int error = subfolders(path, names);
  if (error == ENOENT) error = 0;  // gone already
  for (const std::string& name : names) {
    const int failed = removeTree(path + "/" + name);
    if (failed && !error) error = failed;
  }
  noteCgroup("rmdir " + path);
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT && !error) error = errno;
  return error;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string childPath(const std::string& parent, const std::string& name) {
  return parent == "/" ? "/" + name : parent + "/" + name;
}

bool refusedHere(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOENT;
}

std::uint64_t pageSize() {
  static const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

void pause(long nanoseconds) {
  timespec length{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
  while (::nanosleep(&length, &length) != 0 && errno == EINTR) {
  }
}

bool CgroupFile::open(const std::string& folder, const char* name, int flags, Need need,
                      std::string& why, Refused refused) {
  name_ = name;
  path_ = folder + "/" + name;
  const std::string& path = path_;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0 && refused == Refused::readOnly && (flags & O_ACCMODE) == O_RDWR && errno == EACCES) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0 && (need == Need::required || errno != ENOENT)) {
    why = "cannot open " + path + ": " + errnoText(errno);
    return false;
  }
  fd_.reset(fd);
  return true;
}

bool FigureReader::read(const CgroupFile& file) {
  if (!file.isOpen()) return false;
  if (const int error = file.readFigures(text_)) {
    if (ok_) why_ = std::string("cannot read ") + file.name() + " of the box: " + errnoText(error);
    ok_ = false;
    return false;
  }
  return true;
}

void FigureReader::unreadable(const CgroupFile& file) {
  if (ok_) {
    why_ = std::string("unexpected contents of ") + file.name() + " of the box: \"" +
           text_.substr(0, 200) + "\"";
  }
  ok_ = false;
}

bool FigureReader::key(const CgroupFile& file, const char* key, std::uint64_t& value) {
  const auto parsed = parseCgroupKey(text_, key);
  if (!parsed) {
    unreadable(file);
    return false;
  }
  value = *parsed;
  return true;
}

bool FigureReader::number(const CgroupFile& file, std::uint64_t& value) {
  if (!read(file)) return false;
  const auto parsed = parseCgroupNumber(text_);
  if (!parsed) {
    unreadable(file);
    return false;
  }
  value = *parsed;
  return true;
}

bool readBase(const CgroupFile& file, std::string& text, std::string& why) {
  if (!file.isOpen()) return false;
  if (const int error = file.readFigures(text)) {
    why = std::string("cannot read ") + file.name() + " of the box: " + errnoText(error);
    return false;
  }
  return true;
}

// ---- The folders ----

void CgroupFolders::removeAtEnd() noexcept {
  try {
    std::string ignored;
    remove(ignored);
  } catch (...) {
    // Nothing leaves a destructor; what could not be removed stays behind.
  }
}

std::vector<std::string> CgroupFolders::folders() const {
  std::vector<std::string> paths;
  for (const Folder& folder : folders_) paths.push_back(folder.path);
  return paths;
}

int CgroupFolders::folderOf(const char* controller) const {
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    if (contains(folders_[i].controllers, controller)) return static_cast<int>(i);
  }
  return -1;
}

bool CgroupFolders::openProcs(std::vector<Descriptor>& procs, std::string& why) const {
  procs.clear();
  for (const Folder& folder : folders_) {
    const std::string path = folder.path + "/cgroup.procs";
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.valid()) {
      why = "cannot open " + path + ": " + errnoText(errno);
      procs.clear();
      return false;
    }
    procs.push_back(std::move(fd));
  }
  return true;
}

bool CgroupFolders::open(bool folderDescriptor, std::string& why) {
  if (folderDescriptor) {
    folderFd_.reset(::open(folders_[0].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd_.valid()) {
      why = "cannot open " + folders_[0].path + ": " + errnoText(errno);
      return false;
    }
  }
  if (!openProcs(procs_, why) || !openFiles(why)) return false;
  joinFds_.clear();
  for (const Descriptor& fd : procs_) joinFds_.push_back(fd.get());
  return readBases(why);
}

bool CgroupFolders::setLimits(std::uint64_t memoryBytes, std::uint64_t maxProcesses,
                              std::string& why) {
  memoryLimit_ = memoryBytes;
  processLimit_ = maxProcesses;
  return applyLimits(why);
}

int BoxCgroup::joinSelf(const std::vector<int>& descriptors) {
  return joinSelf(descriptors.data(), descriptors.size());
}

int BoxCgroup::joinSelf(const int* descriptors, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const int fd = descriptors[i];
    ssize_t n;
    do {
      n = ::write(fd, "0", 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    if (n != 1) return EIO;
  }
  return 0;
}

bool CgroupFolders::joinPid(int pid, std::string& why) {
  const std::string text = std::to_string(pid);
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    if (const int error = writeAt(procs_[i].get(), text, folders_[i].path + "/cgroup.procs")) {
      why = "cannot move process " + text + " into " + folders_[i].path + ": " + errnoText(error);
      return false;
    }
  }
  return true;
}

CgroupUsage BoxCgroup::usage() const {
  CgroupUsage figures;
  std::string ignored;
  usage(figures, ignored);
  return figures;
}

// ---- Finding and killing what is in it ----

std::size_t CgroupFolders::processCount() const {
  std::vector<int> pids;
  return members(pids, false) ? pids.size() : 0;
}

bool CgroupFolders::members(std::vector<int>& pids, bool everyHierarchy) const {
  pids.clear();
  if (folders_.empty()) return true;
  bool ok = true;
  std::vector<std::string> pending;
  if (everyHierarchy) {
    for (const Folder& folder : folders_) pending.push_back(folder.path);
  } else {
    // Every process joins every hierarchy: one tells how many there are.
    const int pidsFolder = folderOf("pids");
    pending.push_back(folders_[static_cast<std::size_t>(std::max(pidsFolder, 0))].path);
  }
  std::string text;
  while (!pending.empty()) {
    const std::string path = std::move(pending.back());
    pending.pop_back();
    if (const int error = readFile(path + "/cgroup.procs", text)) {
      // A sub-cgroup may go while it is looked at.
      if (error != ENOENT || std::any_of(folders_.begin(), folders_.end(),
                                         [&](const Folder& f) { return f.path == path; })) {
        ok = false;
      }
      continue;
    }
    const auto ids = parseCgroupProcs(text);
    if (!ids) {
      ok = false;
      continue;
    }
    pids.insert(pids.end(), ids->begin(), ids->end());
    std::vector<std::string> names;
    if (const int error = subfolders(path, names); error != 0 && error != ENOENT) ok = false;
    for (const std::string& name : names) pending.push_back(path + "/" + name);
  }
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return ok;
}

bool CgroupFolders::inBox(const std::string& procCgroupFile) const {
  std::string text;
  if (readFile(procCgroupFile, text) != 0) return false;
  const auto memberships = parseProcCgroup(text);
  if (!memberships) return false;
  for (const CgroupMembership& membership : *memberships) {
    for (const Folder& folder : folders_) {
      const std::string& path = membership.path;
      const std::string& box = folder.cgroupPath;
      if (sameHierarchy(membership, folder) &&
          (path == box || (path.size() > box.size() && path.compare(0, box.size(), box) == 0 &&
                           path[box.size()] == '/'))) {
        return true;
      }
    }
  }
  return false;
}

bool CgroupFolders::holds(int pid) const {
  const std::string process = "/proc/" + std::to_string(pid);
  if (inBox(process + "/cgroup")) return true;
  // A leader that has ended is shown in the root cgroup while its other
  // threads live on in the box: the group is the box's if one of them is.
  // A process that ended meanwhile has no task left to tell.
  std::vector<std::string> tasks;
  static_cast<void>(subfolders(process + "/task", tasks));
  for (const std::string& task : tasks) {
    if (inBox(process + "/task/" + task + "/cgroup")) return true;
  }
  return false;
}

void CgroupFolders::signalAll(const std::vector<int>& pids) const {
  for (const int pid : pids) {
    const Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd.valid() && errno != ENOSYS) continue;  // gone already
    if (holds(pid)) {
      if (pidfd.valid()) {
        ::syscall(SYS_pidfd_send_signal, pidfd.get(), SIGKILL, nullptr, 0);
      } else {
        ::kill(pid, SIGKILL);
      }
    }
  }
}

bool CgroupFolders::killAll() {
  std::vector<int> pids;
  auto gone = [&] { return members(pids, true) && pids.empty(); };
  for (int round = 0; round < KILL_ROUNDS; ++round) {
    if (gone()) return true;
    noteCgroup("kill what is in " + folders_[0].path + ", round " + std::to_string(round + 1) +
               ": " + std::to_string(pids.size()) + " processes");
    if (killAtOnce()) {
      // The kernel has killed every process of the subtree.
    } else if (round > 0 && canFreeze()) {
      // Still there after a round: a tree that forks as fast as it is
      // killed. Frozen, it can neither fork nor end and be reaped.
      freeze(true);
      members(pids, true);
      signalAll(pids);
      freeze(false);
    } else {
      signalAll(pids);
    }
    if (waitFor(KILL_WAIT_NANOSECONDS, gone)) return true;
  }
  return false;
}

// ---- Between runs, and at the end ----

bool CgroupFolders::reset(std::string& why) {
  // A box's keeper has reaped every process of its run before the next one
  // comes: one read says the cgroup is empty, where killAll() lists every
  // hierarchy's processes and folders.
  if (!emptyAtOnce() && !killAll()) {
    why = "processes of the box would not die";
    return false;
  }
  // What the last run left charged (kernel memory its threads freed late, a
  // segment of its IPC namespace, freed after it) would count in the next
  // run's peak and press on its limit. Beyond a little the cgroup is made
  // anew: the leftovers stay charged to the old one, which the kernel frees
  // once they are gone.
  if (const std::optional<std::uint64_t> left = leftoverBytes(); left && *left > LEFTOVER_BYTES) {
    noteCgroup(folders_[0].path + " holds " + std::to_string(*left) +
               " bytes after the run: made anew");
    return recreate(why);
  }
  return restart(why);
}

bool CgroupFolders::recreate(std::string& why) {
  for (const Folder& folder : folders_) {
    if (const int error = removeTree(folder.path)) {
      why = "cannot remove " + folder.path + " to make it anew: " + errnoText(error);
      return false;
    }
    if (const int error = makeFolder(folder.path)) {
      why = "cannot make " + folder.path + " anew: " + errnoText(error);
      return false;
    }
  }
  // The new folder and procs files take the old descriptors' numbers, which
  // callers hold.
  auto adopt = [](Descriptor& kept, Descriptor fresh) {
    return fresh.valid() && ::dup3(fresh.get(), kept.get(), O_CLOEXEC) >= 0;
  };
  if (folderFd_.valid() &&
      !adopt(folderFd_,
             Descriptor(::open(folders_[0].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)))) {
    why = "cannot open " + folders_[0].path + " anew: " + errnoText(errno);
    return false;
  }
  std::vector<Descriptor> procs;
  if (!openProcs(procs, why)) return false;
  for (std::size_t i = 0; i < procs.size(); ++i) {
    if (!adopt(procs_[i], std::move(procs[i]))) {
      why = "cannot take the files of " + folders_[0].path + " anew: " + errnoText(errno);
      return false;
    }
  }
  return openFiles(why) && applyLimits(why) && readBases(why);
}

bool CgroupFolders::remove(std::string& why) {
  if (removed_) return true;
  removed_ = true;
  bool ok = killAll();
  if (!ok) why = "processes of the box would not die";
  closeFiles();
  procs_.clear();
  joinFds_.clear();
  folderFd_.reset();
  for (const Folder& folder : folders_) {
    int error = 0;
    for (int attempt = 0; attempt < REMOVE_TRIES; ++attempt) {
      error = removeTree(folder.path);
      if (error != EBUSY) break;
      pause(2'000'000);
    }
    if (error) {
      if (ok) why = "cannot remove " + folder.path + ": " + errnoText(error);
      ok = false;
    }
  }
  return ok;
}

}  // namespace sandbox
