// The control group of one box, or of the runs one thread makes without a
// box: the kernel keeps its limits and counts its use, so that nothing a
// program does escapes them. Sampling /proc misses
// the CPU of children the kernel reaps itself (SIGCHLD ignored), memory
// that no process maps (memfds, tmpfs and /dev/shm files) and processes
// that hide from a walk of the tree; a cgroup counts all of them, and the
// processes of a cgroup are always known, so none survives its end.
//
// Two kinds of hierarchy are used, the first that can be had:
//
// - v2 (unified): a folder under this process's own cgroup when that can
//   hold controlled children (the root can), else under its parent (a
//   delegated subtree, as systemd gives each user), else under the root;
//   the memory and pids controllers are enabled there when not yet.
// - v1: as root, one folder in each of the memory, cpuacct and pids
//   hierarchies (and freezer, where mounted, to kill a forking tree at
//   once), each under this process's cgroup in that hierarchy, or its root
//   when that is not writable. Box limits so nest inside the judge's own.
//
// Memory is the cgroup's whole charge: anonymous memory, page tables, file
// cache and shared memory, swap included where the kernel counts it (v1
// memsw, v2 memory.swap.max). The file cache a run leaves (its output
// file's pages) stays charged until reclaimed; reset() reclaims what it can
// before the next run. Files left in a tmpfs stay charged as long as they exist: a box
// reused clears its tmpfs first.
//
// usage() and processCount() may be called from any thread while a run
// goes on; the other members from one thread at a time. A child joins with
// joinSelf() before it drops its privileges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sandbox {

struct CgroupUsage {
  // User and system CPU of every process ever in it, reaped and
  // auto-reaped ones included.
  double cpuSeconds = 0;
  // The cgroup's peak: tmpfs, shmem and memfd pages counted. When the
  // kernel keeps no peak (v2 before Linux 5.19) it is the usage now, and
  // peakExact is false: the caller then samples.
  std::uint64_t peakMemoryBytes = 0;
  bool peakExact = true;
  // The kernel refused memory or OOM-killed in it: the run wanted more than
  // its limit (v2 memory.events oom or oom_kill, v1 memory.oom_control).
  bool memoryLimitHit = false;
  // The usage came to the limit at least once, and the kernel reclaimed or
  // refused to keep it under (v2 memory.events max; v1 memory.failcnt, or
  // on kernels that keep none, a peak at the limit). File cache alone can
  // do that, so on its own it is no verdict; with a program that failed,
  // it says why.
  bool memoryLimitReached = false;
};

// Which cgroups create() may make. Only tests narrow it.
struct CgroupChoice {
  enum class Hierarchy { any, v1, v2 } hierarchy = Hierarchy::any;
  // A v2 cgroup without the memory and pids controllers still counts CPU,
  // lists and kills its processes; setLimits() then refuses any limit.
  bool needMemoryAndPids = true;
};

// One interface, two implementations: cgroup v1 (sandbox/cgroup_v1.cc)
// and v2 (sandbox/cgroup_v2.cc), with what they share in
// sandbox/cgroup_common.h.
class BoxCgroup {
 public:
  // Makes a fresh cgroup of this name: unique per box, of letters, digits,
  // '-' and '_' (e.g. "cgkit-judge-<pid>-<n>"). An existing cgroup of that
  // name is never taken over. Null with `why` set when none can be had;
  // the caller then falls back to sampling and says so.
  static std::unique_ptr<BoxCgroup> create(const std::string& name, std::string& why);
  static std::unique_ptr<BoxCgroup> create(const std::string& name, const CgroupChoice& choice,
                                           std::string& why);

  BoxCgroup(const BoxCgroup&) = delete;
  BoxCgroup& operator=(const BoxCgroup&) = delete;
  // Kills what is left and removes the cgroup's folders; never throws.
  virtual ~BoxCgroup() = default;

  virtual int version() const = 0;  // 1 or 2
  // The cgroup's folders, one per v1 hierarchy, or the one v2 folder.
  virtual std::vector<std::string> folders() const = 0;

  // The memory limit in bytes (swap counted where the kernel offers memsw
  // or memory.swap.max, which is set to 0) and the number of tasks
  // (threads included); 0 for none. The kernel rounds memory down to
  // pages. False with why on failure.
  virtual bool setLimits(std::uint64_t memoryBytes, std::uint64_t maxProcesses,
                         std::string& why) = 0;

  // Descriptors (close-on-exec) of the files a process writes "0" into to
  // move itself in: a child does that between fork and exec, with
  // joinSelf(), which needs no allocation.
  virtual const std::vector<int>& joinDescriptors() const = 0;
  // In a child between fork and exec: moves the calling process in. 0, or
  // the errno of the write that failed. Async-signal-safe.
  static int joinSelf(const std::vector<int>& descriptors);
  static int joinSelf(const int* descriptors, std::size_t count);
  // v2: the cgroup's folder, open, for clone3(CLONE_INTO_CGROUP); -1 on v1.
  virtual int folderDescriptor() const = 0;
  // Moves another process in (a child that waits for it).
  virtual bool joinPid(int pid, std::string& why) = 0;

  // Its use so far. A figure that cannot be read is 0; the second form says
  // which and why.
  CgroupUsage usage() const;
  virtual bool usage(CgroupUsage& figures, std::string& why) const = 0;
  // The processes in it now, thread groups in the cgroups below it
  // included; 0 when they cannot be listed. A walk of its folders, so not
  // part of usage(), which a run samples often.
  virtual std::size_t processCount() const = 0;

  // Kills every process in it, and in any cgroup below it, until none is
  // left (v2: cgroup.kill where present; else rounds of SIGKILL over
  // cgroup.procs, the freezer holding a forking tree still after the
  // first). A bounded number of rounds, three seconds at most: false when
  // it could not empty it (a process stuck in the kernel).
  virtual bool killAll() = 0;

  // Between two runs of one box: empties it and starts the next run's
  // figures afresh: CPU, peak, limit events. Where the kernel cannot reset
  // a figure (v2 memory.peak before Linux 6.12), or the last run left more
  // than a little memory charged, the cgroup is made anew under the same
  // name, and descriptors, limits and folders stay as they were. False
  // with why when it cannot; the box is then best destroyed.
  virtual bool reset(std::string& why) = 0;

  // Kills what is left and removes the folders now, saying why it could
  // not; the destructor then has nothing left to do.
  virtual bool remove(std::string& why) = 0;

 protected:
  BoxCgroup() = default;
};

}  // namespace sandbox
