// Theory of operation
//
// Create. The cgroups this process is in come from /proc/self/cgroup, the
// hierarchies' folders from /proc/self/mountinfo. A box's folder is made
// with mkdir, never taken over when it exists; every file read or written
// later is opened then, close-on-exec, so that a run costs no path lookups.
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
#include "sandbox/cgroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>

#include "platform/posix/folder_entries.h"
#include "platform/posix/posix_errors.h"
#include "sandbox/cgroup_files.h"

namespace sandbox {

using platform::errnoText;

namespace {

// How long killAll() goes on: rounds of signals, each followed by a wait
// for the processes to end.
constexpr int KILL_ROUNDS = 20;
constexpr long KILL_WAIT_NANOSECONDS = 100'000'000;
// How long a freeze may take before the processes are killed anyway.
constexpr long FREEZE_WAIT_NANOSECONDS = 50'000'000;
// rmdir of a cgroup whose last process is still on its way out is refused
// for a moment.
constexpr int REMOVE_TRIES = 50;
// A peak this close to the memory limit means the limit was reached: the
// kernel charges up to 64 pages at a time.
constexpr std::uint64_t LIMIT_MARGIN_PAGES = 64;
// A cgroup that still holds more than this when a run is over is made anew
// before the next (see reset()).
constexpr std::uint64_t LEFTOVER_BYTES = 512 * 1024;

std::uint64_t pageSize() {
  static const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

void pause(long nanoseconds) {
  timespec length{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
  while (::nanosleep(&length, &length) != 0 && errno == EINTR) {
  }
}

// Waits until done() holds, looking at once and then after pauses that
// grow from 25 µs, for about `nanoseconds` in all.
template <typename Done>
bool waitFor(long nanoseconds, Done done) {
  long step = 25'000;
  for (long waited = 0;; waited += step, step = std::min(step * 2, 10'000'000L)) {
    if (done()) return true;
    if (waited >= nanoseconds) return false;
    pause(step);
  }
}

// The whole of a cgroup file from its start; 0 or the errno.
int readAt(int fd, std::string& text) {
  text.clear();
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    text.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

int readFile(const std::string& path, std::string& text) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  const int error = readAt(fd, text);
  ::close(fd);
  return error;
}

// One write of the whole text, as the kernel takes a cgroup file's value;
// 0 or the errno.
int writeAt(int fd, std::string_view text) {
  ssize_t n;
  do {
    n = ::pwrite(fd, text.data(), text.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  return static_cast<std::size_t>(n) == text.size() ? 0 : EIO;
}

int writeFile(const std::string& path, std::string_view text) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  const int error = writeAt(fd, text);
  ::close(fd);
  return error;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The sub-cgroups of a cgroup folder, its folders, into names: 0, or the
// errno of a listing that failed.
int subfolders(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  return platform::forEachEntry(path.c_str(), [&](const dirent& entry) {
    if (entry.d_type == DT_DIR && entry.d_name[0] != '.') names.emplace_back(entry.d_name);
  });
}

// Removes a cgroup folder and every cgroup below it, deepest first; 0 or
// the errno of the first that would not go, or of a listing that failed.
int removeTree(const std::string& path) {
  std::vector<std::string> names;
  int error = subfolders(path, names);
  if (error == ENOENT) error = 0;  // gone already
  for (const std::string& name : names) {
    const int failed = removeTree(path + "/" + name);
    if (failed && !error) error = failed;
  }
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT && !error) error = errno;
  return error;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string childPath(const std::string& parent, const std::string& name) {
  return parent == "/" ? "/" + name : parent + "/" + name;
}

bool readSelf(std::vector<CgroupMembership>& memberships, std::vector<CgroupMount>& mounts,
              std::string& why) {
  std::string text;
  if (const int error = readFile("/proc/self/cgroup", text)) {
    why = "cannot read /proc/self/cgroup: " + errnoText(error);
    return false;
  }
  auto parsed = parseProcCgroup(text);
  if (!parsed) {
    why = "cannot make sense of /proc/self/cgroup";
    return false;
  }
  memberships = std::move(*parsed);
  if (const int error = readFile("/proc/self/mountinfo", text)) {
    why = "cannot read /proc/self/mountinfo: " + errnoText(error);
    return false;
  }
  mounts = parseCgroupMounts(text);
  return true;
}

// Whether an error of mkdir means "not here, try elsewhere".
bool refusedHere(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOENT;
}

// The file names behind BoxCgroup's kept files, for messages.
const char* const V1_FILE_NAMES[] = {
    "cpuacct.usage",
    "memory.max_usage_in_bytes",
    "",
    "memory.limit_in_bytes",
    "memory.memsw.limit_in_bytes",
    "memory.failcnt",
    "memory.memsw.failcnt",
    "memory.oom_control",
    "pids.max",
    "freezer.state",
    "",
};
const char* const V2_FILE_NAMES[] = {
    "cpu.stat", "memory.peak",   "memory.current", "memory.max",    "memory.swap.max", "",
    "",         "memory.events", "pids.max",       "cgroup.freeze", "cgroup.kill",
};

}  // namespace

BoxCgroup::Files BoxCgroup::noFiles() {
  Files files;
  files.fill(-1);
  return files;
}

const char* BoxCgroup::fileName(File file) const {
  static_assert(std::size(V1_FILE_NAMES) == fileCount && std::size(V2_FILE_NAMES) == fileCount);
  if (version_ == 1 && file == peakFile && swapCounted_) return "memory.memsw.max_usage_in_bytes";
  return (version_ == 1 ? V1_FILE_NAMES : V2_FILE_NAMES)[file];
}

std::unique_ptr<BoxCgroup> BoxCgroup::create(const std::string& name, std::string& why) {
  return create(name, CgroupChoice{}, why);
}

std::unique_ptr<BoxCgroup> BoxCgroup::create(const std::string& name, const CgroupChoice& choice,
                                             std::string& why) {
  if (!validCgroupName(name)) {
    why = "\"" + name + "\" cannot name a cgroup: 1 to 200 letters, digits, '-' and '_'";
    return nullptr;
  }
  std::vector<CgroupMembership> memberships;
  std::vector<CgroupMount> mounts;
  if (!readSelf(memberships, mounts, why)) return nullptr;
  std::string v2Why, v1Why;
  if (choice.hierarchy != CgroupChoice::Hierarchy::v1) {
    if (auto box = createV2(name, choice.needMemoryAndPids, memberships, mounts, v2Why)) {
      return box;
    }
  }
  if (choice.hierarchy != CgroupChoice::Hierarchy::v2) {
    if (auto box = createV1(name, memberships, mounts, v1Why)) return box;
  }
  why.clear();
  if (!v2Why.empty()) why = "cgroup v2: " + v2Why;
  if (!v1Why.empty()) why += (why.empty() ? "" : "; ") + ("cgroup v1: " + v1Why);
  return nullptr;
}

std::unique_ptr<BoxCgroup> BoxCgroup::createV2(const std::string& name, bool needControllers,
                                               const std::vector<CgroupMembership>& memberships,
                                               const std::vector<CgroupMount>& mounts,
                                               std::string& why) {
  const CgroupMembership* own = nullptr;
  for (const CgroupMembership& membership : memberships) {
    if (membership.unified()) own = &membership;
  }
  if (!own) {
    why = "this process is in no v2 cgroup";
    return nullptr;
  }
  const CgroupMount* mount = nullptr;
  for (const CgroupMount& candidate : mounts) {
    if (candidate.unified && cgroupFolder(candidate, own->path)) {
      mount = &candidate;
      break;
    }
  }
  if (!mount) {
    why = "no mount of the v2 hierarchy shows this process's cgroup " + own->path;
    return nullptr;
  }
  // Here first, then the parent, then the top of what the mount shows.
  std::vector<std::string> places{own->path};
  if (auto parent = parentCgroup(own->path); parent && cgroupFolder(*mount, *parent)) {
    places.push_back(*parent);
  }
  if (!contains(places, mount->root)) places.push_back(mount->root);

  std::string refusals;
  auto refused = [&](const std::string& folder, const std::string& reason) {
    refusals += (refusals.empty() ? "" : "; ") + folder + ": " + reason;
  };
  for (const std::string& place : places) {
    const std::string parent = *cgroupFolder(*mount, place);
    if (needControllers) {
      std::string text;
      if (const int error = readFile(parent + "/cgroup.controllers", text)) {
        refused(parent, "cannot read cgroup.controllers: " + errnoText(error));
        continue;
      }
      const std::vector<std::string> offered = parseCgroupControllers(text);
      if (!contains(offered, "memory") || !contains(offered, "pids")) {
        refused(parent, "no memory and pids controllers to enable (it offers \"" +
                            std::string(text.substr(0, text.find('\n'))) + "\")");
        continue;
      }
      if (const int error = readFile(parent + "/cgroup.subtree_control", text)) {
        refused(parent, "cannot read cgroup.subtree_control: " + errnoText(error));
        continue;
      }
      const std::vector<std::string> enabled = parseCgroupControllers(text);
      std::string enable;
      if (!contains(enabled, "memory")) enable += "+memory ";
      if (!contains(enabled, "pids")) enable += "+pids ";
      if (!enable.empty()) {
        enable.pop_back();
        if (const int error = writeFile(parent + "/cgroup.subtree_control", enable)) {
          // EBUSY: it holds processes of its own, so its children may not
          // take controllers.
          refused(parent, "cannot enable " + enable + ": " + errnoText(error));
          continue;
        }
      }
    }
    const std::string folder = parent + "/" + name;
    if (::mkdir(folder.c_str(), 0755) != 0) {
      const int error = errno;
      if (error == EEXIST) {
        why = folder + " exists already";
        return nullptr;
      }
      refused(parent, "cannot make a cgroup: " + errnoText(error));
      if (refusedHere(error)) continue;
      why = refusals;
      return nullptr;
    }
    std::unique_ptr<BoxCgroup> box(new BoxCgroup());
    box->version_ = 2;
    box->needControllers_ = needControllers;
    box->folders_.push_back(Folder{folder, childPath(place, name), {}});
    if (!box->open(why)) return nullptr;
    return box;
  }
  why = refusals;
  return nullptr;
}

std::unique_ptr<BoxCgroup> BoxCgroup::createV1(const std::string& name,
                                               const std::vector<CgroupMembership>& memberships,
                                               const std::vector<CgroupMount>& mounts,
                                               std::string& why) {
  std::unique_ptr<BoxCgroup> box(new BoxCgroup());
  box->version_ = 1;
  std::vector<const CgroupMount*> folderMounts;  // the mount of each folder
  struct Wanted {
    const char* controller;
    bool required;
  };
  for (const Wanted wanted : {Wanted{"memory", true}, Wanted{"cpuacct", true}, Wanted{"pids", true},
                              Wanted{"freezer", false}}) {
    const CgroupMount* mount = nullptr;
    for (const CgroupMount& candidate : mounts) {
      if (!candidate.unified && candidate.has(wanted.controller)) {
        mount = &candidate;
        break;
      }
    }
    if (!mount) {
      if (!wanted.required) continue;
      why = std::string("no ") + wanted.controller + " hierarchy is mounted";
      return nullptr;
    }
    // Controllers mounted together share one folder.
    const auto same = std::find(folderMounts.begin(), folderMounts.end(), mount);
    if (same != folderMounts.end()) {
      box->folders_[static_cast<std::size_t>(same - folderMounts.begin())].controllers.emplace_back(
          wanted.controller);
      continue;
    }
    std::vector<std::string> places;
    for (const CgroupMembership& membership : memberships) {
      if (contains(membership.controllers, wanted.controller) &&
          cgroupFolder(*mount, membership.path)) {
        places.push_back(membership.path);
      }
    }
    if (!contains(places, mount->root)) places.push_back(mount->root);
    std::string refusals;
    bool made = false;
    for (const std::string& place : places) {
      const std::string parent = *cgroupFolder(*mount, place);
      const std::string folder = parent + "/" + name;
      if (::mkdir(folder.c_str(), 0755) == 0) {
        box->folders_.push_back(
            Folder{folder, childPath(place, name), {std::string(wanted.controller)}});
        folderMounts.push_back(mount);
        made = true;
        break;
      }
      const int error = errno;
      if (error == EEXIST) {
        why = folder + " exists already";
        return nullptr;
      }
      refusals += (refusals.empty() ? "" : "; ") + parent + ": " + errnoText(error);
      if (!refusedHere(error)) break;
    }
    if (!made && wanted.required) {
      why = "cannot make a " + std::string(wanted.controller) + " cgroup: " + refusals;
      return nullptr;
    }
  }
  if (!box->open(why)) return nullptr;
  return box;
}

std::vector<std::string> BoxCgroup::folders() const {
  std::vector<std::string> paths;
  for (const Folder& folder : folders_) paths.push_back(folder.path);
  return paths;
}

int BoxCgroup::folderOf(const char* controller) const {
  if (version_ == 2) return 0;
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    if (contains(folders_[i].controllers, controller)) return static_cast<int>(i);
  }
  return -1;
}

bool BoxCgroup::open(std::string& why) {
  if (version_ == 2) {
    folderFd_ = ::open(folders_[0].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
      why = "cannot open " + folders_[0].path + ": " + errnoText(errno);
      return false;
    }
  }
  Files files = noFiles();
  std::vector<int> procs;
  if (!openFiles(files, procs, why)) return false;
  files_ = files;
  swapCounted_ = files_[swapLimitFile] >= 0;
  joinFds_ = procs;
  return readBases(why);
}

bool BoxCgroup::openFiles(Files& files, std::vector<int>& procs, std::string& why) const {
  auto release = [&] {
    for (int& fd : files) closeFd(fd);
    for (int& fd : procs) closeFd(fd);
    procs.clear();
  };
  for (const Folder& folder : folders_) {
    const std::string path = folder.path + "/cgroup.procs";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      why = "cannot open " + path + ": " + errnoText(errno);
      release();
      return false;
    }
    procs.push_back(fd);
  }
  // Opens one kept file of the folder of a controller; a missing optional
  // one stays -1.
  bool ok = true;
  auto take = [&](File file, const char* controller, int flags, bool required) {
    const int index = folderOf(controller);
    if (!ok || index < 0) {
      if (required && ok) {
        why = std::string("no ") + controller + " cgroup";
        ok = false;
      }
      return;
    }
    const std::string path = folders_[static_cast<std::size_t>(index)].path + "/" + fileName(file);
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    // A file the kernel cannot take a write to (an older memory.peak) is
    // still read.
    if (fd < 0 && (flags & O_ACCMODE) == O_RDWR && errno == EACCES) {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0 && (required || errno != ENOENT)) {
      why = "cannot open " + path + ": " + errnoText(errno);
      ok = false;
      return;
    }
    files[file] = fd;
  };
  if (version_ == 1) {
    take(memoryLimitFile, "memory", O_RDWR, true);
    take(swapLimitFile, "memory", O_RDWR, false);
    take(failuresFile, "memory", O_RDONLY, true);
    take(swapFailuresFile, "memory", O_RDONLY, false);
    take(eventsFile, "memory", O_RDONLY, true);
    take(cpuFile, "cpuacct", O_RDONLY, true);
    take(tasksLimitFile, "pids", O_RDWR, true);
    if (folderOf("freezer") >= 0) take(freezerFile, "freezer", O_RDWR, true);
    // The peak with swap where swap is counted. Reset by writing 0.
    if (ok) {
      const std::string base = folders_[static_cast<std::size_t>(folderOf("memory"))].path;
      const std::string path =
          base + (files[swapLimitFile] >= 0 ? "/memory.memsw.max_usage_in_bytes"
                                            : "/memory.max_usage_in_bytes");
      files[peakFile] = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (files[peakFile] < 0) {
        why = "cannot open " + path + ": " + errnoText(errno);
        ok = false;
      }
    }
  } else {
    take(cpuFile, "", O_RDONLY, true);
    take(killFile, "", O_WRONLY, false);
    take(freezerFile, "", O_RDWR, false);
    if (needControllers_) {
      take(memoryLimitFile, "", O_RDWR, true);
      take(swapLimitFile, "", O_RDWR, false);
      take(eventsFile, "", O_RDONLY, true);
      take(peakFile, "", O_RDWR, false);
      if (ok && files[peakFile] < 0) take(currentFile, "", O_RDONLY, true);
      take(tasksLimitFile, "", O_RDWR, true);
    }
  }
  if (!ok) release();
  return ok;
}

BoxCgroup::~BoxCgroup() {
  try {
    std::string ignored;
    remove(ignored);
  } catch (...) {
    // Nothing leaves a destructor; what could not be removed stays behind.
  }
}

void BoxCgroup::closeAll() {
  for (int& fd : files_) closeFd(fd);
  for (int& fd : joinFds_) closeFd(fd);
  closeFd(folderFd_);
}

bool BoxCgroup::remove(std::string& why) {
  if (removed_) return true;
  removed_ = true;
  bool ok = killAll();
  if (!ok) why = "processes of the box would not die";
  closeAll();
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

bool BoxCgroup::setLimits(std::uint64_t memoryBytes, std::uint64_t maxProcesses, std::string& why) {
  memoryLimit_ = memoryBytes;
  processLimit_ = maxProcesses;
  return applyLimits(why);
}

bool BoxCgroup::applyLimits(std::string& why) {
  if (version_ == 2 && !needControllers_) {
    if (memoryLimit_ == 0 && processLimit_ == 0) return true;
    why = "no memory and pids controllers in " + folders_[0].path;
    return false;
  }
  auto put = [&](File file, const std::string& value) {
    if (const int error = writeAt(files_[file], value)) {
      why = "cannot write " + value + " to " + fileName(file) + " of the box: " + errnoText(error);
      return false;
    }
    return true;
  };
  const std::string none = version_ == 1 ? "-1" : "max";
  const std::string memory = memoryLimit_ ? std::to_string(memoryLimit_) : none;
  if (version_ == 1 && files_[swapLimitFile] >= 0) {
    // The limit with swap may never be below the one without, so it moves
    // first when the limit rises and last when it falls.
    std::string text;
    std::optional<std::uint64_t> now;
    if (readAt(files_[memoryLimitFile], text) == 0) now = parseCgroupLimit(text);
    const bool rising = memoryLimit_ == 0 || !now || memoryLimit_ > *now;
    if (rising) {
      if (!put(swapLimitFile, memory) || !put(memoryLimitFile, memory)) return false;
    } else if (!put(memoryLimitFile, memory) || !put(swapLimitFile, memory)) {
      return false;
    }
  } else {
    if (!put(memoryLimitFile, memory)) return false;
    if (version_ == 2 && files_[swapLimitFile] >= 0 && !put(swapLimitFile, "0")) return false;
  }
  if (!put(tasksLimitFile, processLimit_ ? std::to_string(processLimit_) : "max")) return false;
  // The limit as the kernel keeps it, rounded down to pages.
  effectiveMemoryLimit_ = memoryLimit_;
  std::string text;
  if (memoryLimit_ && readAt(files_[memoryLimitFile], text) == 0) {
    effectiveMemoryLimit_ = parseCgroupLimit(text).value_or(memoryLimit_);
  }
  return true;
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

bool BoxCgroup::joinPid(int pid, std::string& why) {
  const std::string text = std::to_string(pid);
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    if (const int error = writeAt(joinFds_[i], text)) {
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

bool BoxCgroup::usage(CgroupUsage& figures, std::string& why) const {
  figures = CgroupUsage();
  std::string text;
  bool ok = true;
  // Reads a kept file; on failure says so once and leaves the figure 0.
  auto read = [&](File file) {
    if (files_[file] < 0) return false;
    if (const int error = readAt(files_[file], text)) {
      if (ok) {
        why = std::string("cannot read ") + fileName(file) + " of the box: " + errnoText(error);
      }
      ok = false;
      return false;
    }
    return true;
  };
  auto unreadable = [&](File file) {
    if (ok) {
      why = std::string("unexpected contents of ") + fileName(file) + " of the box: \"" +
            text.substr(0, 200) + "\"";
    }
    ok = false;
  };
  auto since = [](std::uint64_t now, std::uint64_t base) { return now > base ? now - base : 0; };
  auto number = [&](File file, std::uint64_t& value) {
    if (!read(file)) return false;
    const auto parsed = parseCgroupNumber(text);
    if (!parsed) {
      unreadable(file);
      return false;
    }
    value = *parsed;
    return true;
  };
  auto key = [&](File file, const char* name, std::uint64_t& value) {
    const auto parsed = parseCgroupKey(text, name);
    if (!parsed) {
      unreadable(file);
      return false;
    }
    value = *parsed;
    return true;
  };
  std::uint64_t value = 0;
  if (version_ == 1) {
    if (number(cpuFile, value)) {
      figures.cpuSeconds = static_cast<double>(since(value, cpuBase_)) / 1e9;
    }
    if (number(peakFile, value)) figures.peakMemoryBytes = value;
    std::uint64_t failures = 0;
    if (number(failuresFile, value)) failures += value;
    if (files_[swapFailuresFile] >= 0 && number(swapFailuresFile, value)) failures += value;
    // Recent kernels keep no failcnt for v1; a peak at the limit tells the
    // same, the last charges before it having been single pages.
    figures.memoryLimitReached =
        since(failures, failBase_) > 0 ||
        (memoryLimit_ != 0 &&
         figures.peakMemoryBytes + LIMIT_MARGIN_PAGES * pageSize() >= effectiveMemoryLimit_);
    std::uint64_t kills = 0, underOom = 0;
    if (read(eventsFile) && key(eventsFile, "oom_kill", kills) &&
        key(eventsFile, "under_oom", underOom)) {
      figures.memoryLimitHit = since(kills, oomKillBase_) > 0 || underOom > 0;
    }
  } else {
    if (read(cpuFile) && key(cpuFile, "usage_usec", value)) {
      figures.cpuSeconds = static_cast<double>(since(value, cpuBase_)) / 1e6;
    }
    if (files_[peakFile] >= 0) {
      if (number(peakFile, value)) figures.peakMemoryBytes = value;
    } else if (files_[currentFile] >= 0) {
      figures.peakExact = false;
      if (number(currentFile, value)) figures.peakMemoryBytes = value;
    }
    std::uint64_t oom = 0, kills = 0, max = 0;
    if (read(eventsFile) && key(eventsFile, "oom", oom) && key(eventsFile, "oom_kill", kills) &&
        key(eventsFile, "max", max)) {
      figures.memoryLimitHit = since(oom, oomBase_) > 0 || since(kills, oomKillBase_) > 0;
      figures.memoryLimitReached = since(max, maxBase_) > 0;
    }
  }
  return ok;
}

std::size_t BoxCgroup::processCount() const {
  std::vector<int> pids;
  return members(pids, false) ? pids.size() : 0;
}

bool BoxCgroup::readBases(std::string& why) {
  std::string text;
  auto read = [&](File file) {
    if (files_[file] < 0) return false;
    if (const int error = readAt(files_[file], text)) {
      why = std::string("cannot read ") + fileName(file) + " of the box: " + errnoText(error);
      return false;
    }
    return true;
  };
  auto valueOf = [](const std::optional<std::uint64_t>& parsed) { return parsed.value_or(0); };
  if (version_ == 1) {
    if (!read(cpuFile)) return false;
    cpuBase_ = valueOf(parseCgroupNumber(text));
    if (!read(failuresFile)) return false;
    failBase_ = valueOf(parseCgroupNumber(text));
    if (files_[swapFailuresFile] >= 0) {
      if (!read(swapFailuresFile)) return false;
      failBase_ += valueOf(parseCgroupNumber(text));
    }
    if (!read(eventsFile)) return false;
    oomKillBase_ = valueOf(parseCgroupKey(text, "oom_kill"));
  } else {
    if (!read(cpuFile)) return false;
    cpuBase_ = valueOf(parseCgroupKey(text, "usage_usec"));
    if (files_[eventsFile] >= 0) {
      if (!read(eventsFile)) return false;
      oomBase_ = valueOf(parseCgroupKey(text, "oom"));
      oomKillBase_ = valueOf(parseCgroupKey(text, "oom_kill"));
      maxBase_ = valueOf(parseCgroupKey(text, "max"));
    }
  }
  return true;
}

bool BoxCgroup::members(std::vector<int>& pids, bool everyHierarchy) const {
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

bool BoxCgroup::inBox(const std::string& procCgroupFile) const {
  std::string text;
  if (readFile(procCgroupFile, text) != 0) return false;
  const auto memberships = parseProcCgroup(text);
  if (!memberships) return false;
  for (const CgroupMembership& membership : *memberships) {
    for (const Folder& folder : folders_) {
      const bool sameHierarchy =
          version_ == 2 ? membership.unified()
                        : std::any_of(folder.controllers.begin(), folder.controllers.end(),
                                      [&](const std::string& controller) {
                                        return contains(membership.controllers, controller);
                                      });
      const std::string& path = membership.path;
      const std::string& box = folder.cgroupPath;
      if (sameHierarchy &&
          (path == box || (path.size() > box.size() && path.compare(0, box.size(), box) == 0 &&
                           path[box.size()] == '/'))) {
        return true;
      }
    }
  }
  return false;
}

bool BoxCgroup::holds(int pid) const {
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

void BoxCgroup::signalAll(const std::vector<int>& pids) const {
  for (const int pid : pids) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0 && errno != ENOSYS) continue;  // gone already
    if (holds(pid)) {
      if (pidfd >= 0) {
        ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
      } else {
        ::kill(pid, SIGKILL);
      }
    }
    if (pidfd >= 0) ::close(pidfd);
  }
}

bool BoxCgroup::freeze(bool frozen) {
  const int fd = files_[freezerFile];
  if (fd < 0) return false;
  const char* value = version_ == 1 ? (frozen ? "FROZEN" : "THAWED") : (frozen ? "1" : "0");
  if (writeAt(fd, value) != 0) return false;
  if (!frozen) return true;
  std::string text;
  return waitFor(FREEZE_WAIT_NANOSECONDS, [&] {
    if (version_ == 1) return readAt(fd, text) == 0 && text == "FROZEN\n";
    return readFile(folders_[0].path + "/cgroup.events", text) == 0 &&
           parseCgroupKey(text, "frozen") == 1u;
  });
}

bool BoxCgroup::killAll() {
  std::vector<int> pids;
  auto gone = [&] { return members(pids, true) && pids.empty(); };
  for (int round = 0; round < KILL_ROUNDS; ++round) {
    if (gone()) return true;
    if (files_[killFile] >= 0 && writeAt(files_[killFile], "1") == 0) {
      // The kernel has killed every process of the subtree.
    } else if (round > 0 && files_[freezerFile] >= 0) {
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

bool BoxCgroup::emptyAtOnce() const {
  std::string text;
  if (version_ == 1) {
    const int pids = folderOf("pids");
    return pids >= 0 &&
           readFile(folders_[static_cast<std::size_t>(pids)].path + "/pids.current", text) == 0 &&
           parseCgroupNumber(text) == 0u;
  }
  return readFile(folders_[0].path + "/cgroup.events", text) == 0 &&
         parseCgroupKey(text, "populated") == 0u;
}

bool BoxCgroup::reset(std::string& why) {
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
  if (needControllers_ || version_ == 1) {
    const int memoryFolder = version_ == 1 ? folderOf("memory") : 0;
    std::string text;
    if (memoryFolder >= 0 &&
        readFile(folders_[static_cast<std::size_t>(memoryFolder)].path +
                     (version_ == 1 ? "/memory.usage_in_bytes" : "/memory.current"),
                 text) == 0) {
      if (const auto left = parseCgroupNumber(text); left && *left > LEFTOVER_BYTES) {
        return recreate(why);
      }
    }
  }
  if (version_ == 1) {
    // The peak restarts from the usage now. The file cache the last run
    // left stays charged (memory.force_empty would wait a tenth of a second
    // a try for kernel memory it cannot reclaim): it is small, and the
    // kernel reclaims it before it would hold the next run back.
    const std::string memory = folders_[static_cast<std::size_t>(folderOf("memory"))].path;
    if (const int error = writeAt(files_[peakFile], "0")) {
      why = "cannot reset the peak in " + memory + ": " + errnoText(error);
      return false;
    }
    if (files_[swapLimitFile] >= 0) {
      if (const int error = writeFile(memory + "/memory.max_usage_in_bytes", "0")) {
        why = "cannot reset the peak in " + memory + ": " + errnoText(error);
        return false;
      }
    }
    return readBases(why);
  }
  if (needControllers_) {
    std::string text;
    if (files_[currentFile] < 0 || readAt(files_[currentFile], text) != 0) {
      readFile(folders_[0].path + "/memory.current", text);
    }
    if (const auto current = parseCgroupNumber(text); current && *current > 0) {
      // EAGAIN: not all of it could go; what is left counts in the next peak.
      writeFile(folders_[0].path + "/memory.reclaim", std::to_string(*current));
    }
    if (files_[peakFile] >= 0 && writeAt(files_[peakFile], "reset\n") != 0) {
      return recreate(why);
    }
  }
  return readBases(why);
}

bool BoxCgroup::recreate(std::string& why) {
  for (const Folder& folder : folders_) {
    if (const int error = removeTree(folder.path)) {
      why = "cannot remove " + folder.path + " to make it anew: " + errnoText(error);
      return false;
    }
    if (::mkdir(folder.path.c_str(), 0755) != 0) {
      why = "cannot make " + folder.path + " anew: " + errnoText(errno);
      return false;
    }
  }
  // The new files take the old descriptors' numbers, which callers hold.
  auto adopt = [&](int& kept, int fresh) {
    if (kept < 0) {
      kept = fresh;
      return true;
    }
    const bool ok = fresh >= 0 && ::dup3(fresh, kept, O_CLOEXEC) >= 0;
    if (fresh >= 0) ::close(fresh);
    return ok;
  };
  if (folderFd_ >= 0) {
    const int fresh = ::open(folders_[0].path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!adopt(folderFd_, fresh)) {
      why = "cannot open " + folders_[0].path + " anew: " + errnoText(errno);
      return false;
    }
  }
  Files files = noFiles();
  std::vector<int> procs;
  if (!openFiles(files, procs, why)) return false;
  bool ok = true;
  for (std::size_t i = 0; i < files.size(); ++i) ok = adopt(files_[i], files[i]) && ok;
  for (std::size_t i = 0; i < procs.size(); ++i) ok = adopt(joinFds_[i], procs[i]) && ok;
  if (!ok) {
    why = "cannot take the files of " + folders_[0].path + " anew: " + errnoText(errno);
    return false;
  }
  return applyLimits(why) && readBases(why);
}

}  // namespace sandbox
