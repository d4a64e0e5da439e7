#include "sandbox/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/descriptor.h"
#include "platform/posix/folder_entries.h"
#include "sandbox/cpu_time.h"

namespace sandbox {
namespace {

// The whole of a small file of /proc; empty when it cannot be read.
std::string readProcFile(const char* path) {
  std::string text;
  const platform::Descriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd.get(), buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

std::optional<ProcessStat> readProcess(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  return parseProcessStat(readProcFile(path));
}

// The numbers in a folder of /proc: process or task ids. A folder that
// cannot be read through (a process that ended meanwhile) gives those read:
// a look at a tree is one of many, and the next sees what this one missed.
std::vector<pid_t> idsIn(const char* path) {
  std::vector<pid_t> ids;
  static_cast<void>(platform::forEachEntry(path, [&](const dirent& entry) {
    char* end = nullptr;
    const long id = std::strtol(entry.d_name, &end, 10);
    if (*end == '\0' && id > 0) ids.push_back(static_cast<pid_t>(id));
  }));
  return ids;
}

// Whether the kernel lists each task's children (/proc/PID/task/TID/children);
// without it, finding children takes a look at every process.
bool haveChildrenFiles() {
  static const bool have = [] {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(::getpid()),
                  static_cast<int>(::getpid()));
    return ::access(path, R_OK) == 0;
  }();
  return have;
}

// The children of a process, whichever of its threads started them.
std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  if (!haveChildrenFiles()) {
    for (pid_t other : idsIn("/proc")) {
      const auto info = readProcess(other);
      if (info && info->parent == pid) children.push_back(other);
    }
    return children;
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  for (pid_t task : idsIn(path)) {
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid),
                  static_cast<int>(task));
    for (int child : parseChildren(readProcFile(path))) children.push_back(child);
  }
  return children;
}

// The user namespace of a process, as /proc names it; empty when it
// cannot be read.
std::string userNamespaceOf(const char* pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/ns/user", pid);
  char target[128];
  const ssize_t n = ::readlink(path, target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The runner's children that its runs' orphans are among. The kernel hands
// an orphan to the first living thread of the subreaper, in the order the
// threads were made: the main thread while it lives. Its children alone are
// read then, so that a look at a tree does not grow with the runner's
// threads; once the main thread has ended, every thread's are.
std::vector<pid_t> runnerChildren() {
  const pid_t self = ::getpid();
  if (!haveChildrenFiles()) return childrenOf(self);
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/stat", static_cast<int>(self),
                static_cast<int>(self));
  const auto main = parseProcessStat(readProcFile(path));
  if (!main || main->state == 'Z' || main->state == 'X') return childrenOf(self);
  std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(self),
                static_cast<int>(self));
  std::vector<pid_t> children;
  for (int child : parseChildren(readProcFile(path))) children.push_back(child);
  return children;
}

}  // namespace

void reapOrphans(RunRegistry& runs) {
  std::lock_guard<std::mutex> lock(runs.mutex());
  if (runs.starting() > 0) return;
  static const std::string own = userNamespaceOf("self");
  for (pid_t pid : childrenOf(::getpid())) {
    if (runs.leaders().count(pid)) continue;
    if (userNamespaceOf(std::to_string(pid).c_str()) != own) continue;
    int status;
    ::wait4(pid, &status, WNOHANG, nullptr);
  }
}

std::vector<ProcessStat> ProcessTree::members() {
  std::vector<pid_t> roots;
  if (!leaderEnded_) roots.push_back(leader_);
  if (runs_) {
    // Read before the lock is taken, so that runs side by side never wait
    // on one another's reading of /proc. A run started since is no child
    // seen here, or one the registry lists, or still starting.
    const std::vector<pid_t> children = runnerChildren();
    std::lock_guard<std::mutex> lock(runs_->mutex());
    // An orphan the tree was never seen to have is its own when no other
    // run goes on.
    const bool alone = runs_->leaders().size() == 1 && runs_->starting() == 0;
    for (pid_t pid : children) {
      if (pid != leader_ && !runs_->leaders().count(pid) && (alone || known_.count(pid))) {
        roots.push_back(pid);
      }
    }
  }
  std::vector<ProcessStat> found;
  std::set<pid_t> seen;
  while (!roots.empty()) {
    const pid_t pid = roots.back();
    roots.pop_back();
    if (!seen.insert(pid).second) continue;
    const auto info = readProcess(pid);
    if (!info) continue;
    found.push_back(*info);
    for (pid_t child : childrenOf(pid)) roots.push_back(child);
  }
  for (const ProcessStat& p : found) known_.insert(p.pid);
  return found;
}

void ProcessTree::account(const std::vector<ProcessStat>& found, double& cpuSeconds,
                          std::uint64_t& peakMemoryBytes) {
  static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  static const long pageSize = ::sysconf(_SC_PAGESIZE);
  unsigned long long ticks = 0;
  std::uint64_t pages = 0;
  for (const ProcessStat& p : found) {
    if (p.pid == leader_ && !countLeader_) continue;
    ticks += p.ticks;
    if (p.state != 'Z') pages += p.residentPages;
  }
  maxTicks_ = std::max(maxTicks_, ticks);
  cpuSeconds =
      std::max(cpuSeconds, static_cast<double>(maxTicks_) / static_cast<double>(ticksPerSecond) +
                               reapedSeconds_);
  peakMemoryBytes = std::max(peakMemoryBytes, pages * static_cast<std::uint64_t>(pageSize));
}

void ProcessTree::sample(double& cpuSeconds, std::uint64_t& peakMemoryBytes) {
  account(members(), cpuSeconds, peakMemoryBytes);
}

void ProcessTree::killAll(double& cpuSeconds, std::uint64_t& peakMemoryBytes) {
  const pid_t self = ::getpid();
  ::kill(-leader_, SIGKILL);
  for (int round = 0; round < 1000; ++round) {
    bool left = false;
    const std::vector<ProcessStat> found = members();
    if (round == 0) account(found, cpuSeconds, peakMemoryBytes);
    for (const ProcessStat& p : found) {
      if (p.pid == leader_) {
        if (p.state != 'Z') {
          ::kill(p.pid, SIGKILL);
          left = true;
        }
        continue;
      }
      if (p.state != 'Z') {
        ::kill(p.pid, SIGKILL);
        left = true;
      } else if (p.parent != self) {
        left = true;  // its parent, killed too, leaves it to this process
      }
      if (p.parent == self) {
        rusage usage{};
        int status;
        if (::wait4(p.pid, &status, WNOHANG, &usage) == p.pid) reapedSeconds_ += secondsOf(usage);
      }
    }
    if (!left) return;
    const timespec pause{0, 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace sandbox
