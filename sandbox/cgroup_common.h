// What the two implementations of BoxCgroup (sandbox/cgroup_v1.cc and
// sandbox/cgroup_v2.cc) share: a cgroup's files read and written whole and
// kept open, its folders made and removed, and CgroupFolders, which finds
// the processes in a cgroup and below it, kills them and removes the
// folders, and makes a cgroup anew, the same way on both.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/descriptor.h"
#include "sandbox/cgroup.h"
#include "sandbox/cgroup_files.h"

namespace sandbox {

// How long a freeze may take before the processes are killed anyway.
constexpr long FREEZE_WAIT_NANOSECONDS = 50'000'000;

// The whole of a cgroup file from its start, from a descriptor or a path;
// 0 or the errno. A file of figures (a number, or keys and numbers:
// cpuacct.usage, memory.events) the kernel writes in one piece, so a read
// short of the buffer is its end there, and the figures read at every run
// cost one call each; a list (cgroup.procs, mountinfo) may come short
// before its end.
int readAt(int fd, std::string& text, bool figures = false);
int readFile(const std::string& path, std::string& text);
// One write of the whole text, as the kernel takes a cgroup file's value;
// 0 or the errno. The trace shows each, by the path given.
int writeAt(int fd, std::string_view text, const std::string& path);
int writeFile(const std::string& path, std::string_view text);
// mkdir(2) of a cgroup's folder, in the trace; 0 or the errno.
int makeFolder(const std::string& path);
// A line of the trace about cgroups (sandbox/trace.h), where there is one.
void noteCgroup(const std::string& what);

// The sub-cgroups of a cgroup folder, its folders, into names: 0, or the
// errno of a listing that failed.
int subfolders(const std::string& path, std::vector<std::string>& names);
// Removes a cgroup folder and every cgroup below it, deepest first; 0 or
// the errno of the first that would not go, or of a listing that failed.
int removeTree(const std::string& path);

bool contains(const std::vector<std::string>& list, std::string_view item);
// The path of a cgroup named name under parent, as /proc/PID/cgroup shows it.
std::string childPath(const std::string& parent, const std::string& name);
// Whether an error of mkdir means "not here, try elsewhere".
bool refusedHere(int error);
std::uint64_t pageSize();
// What a counter the kernel cannot reset has counted since its base.
inline std::uint64_t since(std::uint64_t now, std::uint64_t base) {
  return now > base ? now - base : 0;
}

void pause(long nanoseconds);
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

// One file of a cgroup, kept open from the cgroup's making on, so that a
// run costs no path lookups: a read is one pread, a write one pwrite, and
// v2's memory.peak resets per open file.
class CgroupFile {
 public:
  enum class Need { required, optional };  // an optional file may be missing
  // What opening one to write does when the kernel refuses writing (an
  // older memory.peak): opens it to read, or fails.
  enum class Refused { readOnly, fail };

  // Opens name in folder (close-on-exec). False with why set when it
  // cannot be opened; a missing optional one stays closed.
  bool open(const std::string& folder, const char* name, int flags, Need need, std::string& why,
            Refused refused = Refused::readOnly);
  bool isOpen() const { return fd_.valid(); }
  const char* name() const { return name_; }
  // 0 or the errno.
  int read(std::string& text) const { return readAt(fd_.get(), text); }
  int readFigures(std::string& text) const { return readAt(fd_.get(), text, true); }
  int write(std::string_view text) const { return writeAt(fd_.get(), text, path_); }

 private:
  platform::Descriptor fd_;
  const char* name_ = "";
  std::string path_;
};

// Reads kept files for usage(): a figure that cannot be read is left as it
// was, and the first failure is told in why.
class FigureReader {
 public:
  explicit FigureReader(std::string& why) : why_(why) {}
  // Reads the file whole; false when it is not open or cannot be read.
  bool read(const CgroupFile& file);
  // A key of the keyed file last read.
  bool key(const CgroupFile& file, const char* key, std::uint64_t& value);
  // Reads a file of one number.
  bool number(const CgroupFile& file, std::uint64_t& value);
  bool ok() const { return ok_; }

 private:
  void unreadable(const CgroupFile& file);

  std::string& why_;
  std::string text_;
  bool ok_ = true;
};

// Reads a kept file whole for a base, the figure at a run's start: false
// with why set when it cannot be read.
bool readBase(const CgroupFile& file, std::string& text, std::string& why);

// One folder of a box's cgroup.
struct CgroupFolder {
  std::string path;                      // the cgroup's folder
  std::string cgroupPath;                // its path in the hierarchy, as /proc/PID/cgroup shows it
  std::vector<std::string> controllers;  // v1: those of its hierarchy the box uses
};

// The folders of a box's cgroup, one per v1 hierarchy or the one v2
// folder, and all that both versions do alike with them: moving processes
// in, finding and killing every process in and below them, removing them,
// and making them anew. Each version adds its own files and figures.
class CgroupFolders : public BoxCgroup {
 public:
  using BoxCgroup::usage;

  std::vector<std::string> folders() const override;
  bool setLimits(std::uint64_t memoryBytes, std::uint64_t maxProcesses, std::string& why) override;
  const std::vector<int>& joinDescriptors() const override { return joinFds_; }
  int folderDescriptor() const override { return folderFd_.get(); }
  bool joinPid(int pid, std::string& why) override;
  std::size_t processCount() const override;
  bool killAll() override;
  bool reset(std::string& why) override;
  bool remove(std::string& why) override;

 protected:
  using Folder = CgroupFolder;

  explicit CgroupFolders(std::vector<Folder> folders = {}) : folders_(std::move(folders)) {}
  // For the destructor of each version, which calls it while its own part
  // still stands: remove() with nothing thrown out of it.
  void removeAtEnd() noexcept;
  // Opens what a run uses, once the folders are made: the folder itself
  // where asked (v2), each folder's cgroup.procs, the version's files, and
  // the bases of its figures.
  bool open(bool folderDescriptor, std::string& why);
  // The index in folders_ of the folder that holds a controller, or -1.
  int folderOf(const char* controller) const;

  const std::vector<Folder>& folderList() const { return folders_; }
  std::vector<Folder>& folderList() { return folders_; }
  std::uint64_t memoryLimit() const { return memoryLimit_; }
  std::uint64_t processLimit() const { return processLimit_; }
  // Makes the folders anew, the files with them (keeping the descriptors
  // callers hold), and sets the limits and the bases again.
  bool recreate(std::string& why);

 private:
  // ---- What each version does its own way ----
  // Opens its kept files into fresh ones, replacing those it had.
  virtual bool openFiles(std::string& why) = 0;
  virtual void closeFiles() = 0;
  // Writes memoryLimit() and processLimit() into its files.
  virtual bool applyLimits(std::string& why) = 0;
  // Reads the counters the kernel cannot reset, at a run's start.
  virtual bool readBases(std::string& why) = 0;
  // The rest of reset(), once the cgroup is empty and need not be made
  // anew.
  virtual bool restart(std::string& why) = 0;
  // The memory still charged after a run, where it is counted.
  virtual std::optional<std::uint64_t> leftoverBytes() const = 0;
  // Whether no process is in it nor below it, told by one file; false
  // when it cannot be told.
  virtual bool emptyAtOnce() const = 0;
  // Whether a line of /proc/PID/cgroup is of the hierarchy of the folder.
  virtual bool sameHierarchy(const CgroupMembership& membership, const Folder& folder) const = 0;
  // Has the kernel kill every process of the subtree at once, where it
  // can (v2 cgroup.kill): false where it cannot.
  virtual bool killAtOnce() = 0;
  // Whether it has a freezer; then freeze() freezes or thaws it, false
  // when that did not take.
  virtual bool canFreeze() const = 0;
  virtual bool freeze(bool frozen) = 0;

  // The processes in it and in the cgroups below it, in every v1
  // hierarchy or in one; false when a list could not be read.
  bool members(std::vector<int>& pids, bool everyHierarchy) const;
  bool holds(int pid) const;  // whether /proc says the process is in it
  bool inBox(const std::string& procCgroupFile) const;
  void signalAll(const std::vector<int>& pids) const;
  bool openProcs(std::vector<platform::Descriptor>& procs, std::string& why) const;

  std::vector<Folder> folders_;
  std::vector<platform::Descriptor> procs_;  // each folder's cgroup.procs, for writing
  std::vector<int> joinFds_;                 // their numbers, for a child that may not allocate
  platform::Descriptor folderFd_;
  std::uint64_t memoryLimit_ = 0;
  std::uint64_t processLimit_ = 0;
  bool removed_ = false;
};

// The versions, each a cgroup of its hierarchy made under the first of its
// places that takes one, or none with why set.
std::unique_ptr<BoxCgroup> makeCgroupV2(const std::string& name, bool needControllers,
                                        const std::vector<CgroupMembership>& memberships,
                                        const std::vector<CgroupMount>& mounts, std::string& why);
std::unique_ptr<BoxCgroup> makeCgroupV1(const std::string& name,
                                        const std::vector<CgroupMembership>& memberships,
                                        const std::vector<CgroupMount>& mounts, std::string& why);

}  // namespace sandbox
