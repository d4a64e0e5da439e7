// Theory of operation
//
// Start. Files are opened by the runner before the fork, so that a test that
// is a folder or a full disk is the runner's failure, naming the file, and
// never the program's. The child resets every signal the runner changed,
// takes a process group of its own and its limits (RLIMIT_CPU as a backstop,
// RLIMIT_FSIZE as the output limit), and execs; an exec failure comes back
// over a close-on-exec pipe.
//
// Watch. The wait is a ppoll on the leader's pidfd with the interrupts let
// in, so the run's end wakes it at once and so does an interrupt, whose
// handler only sets a flag. Every SAMPLE_SECONDS it also wakes to sample the
// tree from /proc: the leader's descendants, and the orphans that, this
// process being a subreaper, were handed to it. A tree over a limit is
// killed there.
//
// End. The leader's end is seen with waitid(WNOWAIT), which leaves it a
// zombie, so its process group id cannot be taken by anyone else while the
// group is killed. Then every process left of the tree is killed and reaped,
// and only then the leader. A wait that fails is the runner's failure,
// never a status.
#include "platform/posix/posix_process_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

namespace platform {
namespace {

constexpr double SAMPLE_SECONDS = 0.01;
constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t interruptedBy = 0;

extern "C" void onRunnerInterrupted(int signal) {
  interruptedBy = signal;
}

double monotonicSeconds() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string errorText(int error) {
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

double secondsOf(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct ProcessInfo {
  pid_t pid = 0;
  pid_t parent = 0;
  char state = '?';
  unsigned long long ticks = 0;  // CPU of the process and its reaped children
  std::uint64_t residentPages = 0;
};

bool readProcess(pid_t pid, ProcessInfo& info) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  // The command name may hold spaces and parentheses: fields count from the
  // last ')'.
  const char* at = std::strrchr(text, ')');
  if (!at) return false;
  info.pid = pid;
  int field = 2;
  for (const char* p = at + 1; *p && field < 24;) {
    while (*p == ' ') ++p;
    ++field;
    if (field == 3) info.state = *p;
    if (field == 4) info.parent = static_cast<pid_t>(std::strtol(p, nullptr, 10));
    // utime, stime, cutime and cstime
    if (field >= 14 && field <= 17) info.ticks += std::strtoull(p, nullptr, 10);
    if (field == 24) info.residentPages = std::strtoull(p, nullptr, 10);
    while (*p && *p != ' ') ++p;
  }
  return true;
}

// The numbers in a folder of /proc: process or task ids.
std::vector<pid_t> idsIn(const char* path) {
  std::vector<pid_t> ids;
  DIR* folder = ::opendir(path);
  if (!folder) return ids;
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    if (*end == '\0' && id > 0) ids.push_back(static_cast<pid_t>(id));
  }
  ::closedir(folder);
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
  char path[64];
  if (!haveChildrenFiles()) {
    for (pid_t other : idsIn("/proc")) {
      ProcessInfo info;
      if (readProcess(other, info) && info.parent == pid) children.push_back(other);
    }
    return children;
  }
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  for (pid_t task : idsIn(path)) {
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/children", static_cast<int>(pid),
                  static_cast<int>(task));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    const char* at = text.c_str();
    for (char* end = nullptr;; at = end) {
      const long child = std::strtol(at, &end, 10);
      if (end == at) break;
      children.push_back(static_cast<pid_t>(child));
    }
  }
  return children;
}

// Opens a file for the child, or says why it could not.
int openFor(const std::string& path, bool writing, std::string& failure) {
  const char* name = path.empty() ? "/dev/null" : path.c_str();
  int fd;
  do {
    fd = writing ? ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)
                 : ::open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure =
        std::string(writing ? "cannot create " : "cannot open ") + name + ": " + errorText(errno);
    return -1;
  }
  struct stat info;
  if (!writing && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    failure = std::string("cannot open ") + name + ": it is a folder";
    ::close(fd);
    return -1;
  }
  return fd;
}

// In the child: tells the parent why it could not start, and ends.
[[noreturn]] void failToStart(int reportFd, int error) {
  ssize_t ignored = ::write(reportFd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

void setLimit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  ::setrlimit(resource, &limit);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void startInChild(const ChildCommand& command, char* const* argv, const int fds[3],
                               int reportFd) {
  for (int signal : INTERRUPTS) ::signal(signal, SIG_DFL);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGCHLD, SIGXCPU}) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setpgid(0, 0);
  if (!command.workingDirectory.empty() && ::chdir(command.workingDirectory.c_str()) != 0)
    failToStart(reportFd, errno);
  for (int i = 0; i < 3; ++i) {
    if (::dup2(fds[i], i) < 0) failToStart(reportFd, errno);
  }
  const ChildLimits& limits = command.limits;
  if (limits.cpuSeconds > 0) {
    const rlim_t soft = static_cast<rlim_t>(std::ceil(limits.cpuSeconds)) + 1;
    setLimit(RLIMIT_CPU, soft, soft + 1);
  }
  if (limits.outputBytes > 0) setLimit(RLIMIT_FSIZE, limits.outputBytes, limits.outputBytes);
  ::execvp(argv[0], argv);
  failToStart(reportFd, errno);
}

// Which limit these figures pass, if any; memory first, then CPU, then wall.
ChildOutcome::How overrunOf(const ChildLimits& limits, double cpu, std::uint64_t memory,
                            double wall) {
  if (limits.memoryBytes > 0 && memory > limits.memoryBytes) return ChildOutcome::memoryLimit;
  if (limits.cpuSeconds > 0 && cpu > limits.cpuSeconds) return ChildOutcome::cpuLimit;
  if (limits.wallSeconds > 0 && wall > limits.wallSeconds) return ChildOutcome::wallLimit;
  return ChildOutcome::exited;
}

class PosixProcessRunner final : public ProcessRunner {
 public:
  PosixProcessRunner() {
    // Nothing the programs start can leave their tree: orphans come here.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Inherited as ignored, SIGCHLD would have the kernel reap the children
    // and their statuses lost.
    ::signal(SIGCHLD, SIG_DFL);
    struct sigaction action {};
    action.sa_handler = onRunnerInterrupted;
    sigemptyset(&action.sa_mask);
    sigemptyset(&interrupts_);
    for (int signal : INTERRUPTS) sigaddset(&interrupts_, signal);
    action.sa_mask = interrupts_;
    for (int signal : INTERRUPTS) ::sigaction(signal, &action, nullptr);
    ::pthread_sigmask(SIG_BLOCK, &interrupts_, nullptr);
  }

  int interruption() const override { return interruptedBy; }

  ChildOutcome run(const ChildCommand& command) override {
    ChildOutcome outcome;
    if (interruptedBy) return interrupted(outcome);
    const double start = monotonicSeconds();
    int fds[3] = {-1, -1, -1};
    const std::string* paths[3] = {&command.standardInput, &command.standardOutput,
                                   &command.standardError};
    for (int i = 0; i < 3; ++i) {
      fds[i] = openFor(*paths[i], i > 0, outcome.failure);
      if (fds[i] < 0) {
        for (int j = 0; j < i; ++j) ::close(fds[j]);
        outcome.how = ChildOutcome::runnerFailed;
        return outcome;
      }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const auto& a : command.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int report[2];
    pid_t pid = -1;
    {
      // A run that is registered before it exists is never taken for an
      // orphan of another.
      std::lock_guard<std::mutex> lock(mutex_);
      if (::pipe2(report, O_CLOEXEC) == 0) {
        pid = ::fork();
        if (pid == 0) startInChild(command, argv.data(), fds, report[1]);
        if (pid < 0) {
          ::close(report[0]);
          ::close(report[1]);
        }
      }
      if (pid > 0) leaders_.insert(pid);
    }
    const int startErrno = errno;
    for (int fd : fds) ::close(fd);
    if (pid < 0) {
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = "cannot start " + command.program + ": " + errorText(startErrno);
      return outcome;
    }
    // Both sides set the group, so that it exists before it is signalled.
    ::setpgid(pid, pid);
    ::close(report[1]);
    int execError = 0;
    ssize_t got;
    do {
      got = ::read(report[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);

    Tree tree;
    tree.leader = pid;
    if (got == sizeof execError) {
      finish(tree, outcome);
      if (outcome.how != ChildOutcome::runnerFailed) {
        outcome.how = ChildOutcome::notStarted;
        outcome.startError = execError;
      }
      return outcome;
    }
    watch(command.limits, tree, start, outcome);
    if (outcome.how == ChildOutcome::runnerFailed || outcome.how == ChildOutcome::interrupted) {
      finish(tree, outcome);
      return outcome;
    }
    const ChildOutcome::How overrun = outcome.killed ? outcome.how : ChildOutcome::exited;
    int status = 0;
    const bool reaped = finish(tree, outcome, &status);
    outcome.wallSeconds = monotonicSeconds() - start;
    if (!reaped) return outcome;
    decide(command, overrun, status, outcome);
    return outcome;
  }

 private:
  struct Tree {
    pid_t leader = 0;
    std::set<pid_t> known;     // every process seen in the tree
    double reapedSeconds = 0;  // CPU of members reaped here
    unsigned long long maxTicks = 0;
  };

  ChildOutcome& interrupted(ChildOutcome& outcome) const {
    outcome.how = ChildOutcome::interrupted;
    outcome.signal = interruptedBy;
    return outcome;
  }

  // The live members of the tree: the leader's descendants, and those of
  // the orphans handed to this process that belong to it.
  std::vector<ProcessInfo> members(Tree& tree) {
    std::vector<pid_t> roots{tree.leader};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // An orphan the tree was never seen to have is its own when no other
      // run goes on.
      const bool alone = leaders_.size() == 1;
      for (pid_t pid : childrenOf(::getpid())) {
        if (pid != tree.leader && !leaders_.count(pid) && (alone || tree.known.count(pid)))
          roots.push_back(pid);
      }
    }
    std::vector<ProcessInfo> found;
    std::set<pid_t> seen;
    while (!roots.empty()) {
      const pid_t pid = roots.back();
      roots.pop_back();
      ProcessInfo info;
      if (!seen.insert(pid).second || !readProcess(pid, info)) continue;
      found.push_back(info);
      for (pid_t child : childrenOf(pid)) roots.push_back(child);
    }
    for (const ProcessInfo& p : found) tree.known.insert(p.pid);
    return found;
  }

  void sample(Tree& tree, ChildOutcome& outcome) { account(tree, outcome, members(tree)); }

  // Adds one look at the tree's members to the outcome's figures.
  static void account(Tree& tree, ChildOutcome& outcome, const std::vector<ProcessInfo>& found) {
    static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    unsigned long long ticks = 0;
    std::uint64_t pages = 0;
    for (const ProcessInfo& p : found) {
      ticks += p.ticks;
      if (p.state != 'Z') pages += p.residentPages;
    }
    tree.maxTicks = std::max(tree.maxTicks, ticks);
    outcome.cpuSeconds = std::max(outcome.cpuSeconds, static_cast<double>(tree.maxTicks) /
                                                              static_cast<double>(ticksPerSecond) +
                                                          tree.reapedSeconds);
    outcome.peakMemoryBytes =
        std::max(outcome.peakMemoryBytes, pages * static_cast<std::uint64_t>(pageSize));
  }

  // Kills every live member but the leader's zombie and reaps the orphans
  // among them, until none is left. The first look at the tree is also the
  // last sample of it, when lastLook is given.
  void killTree(Tree& tree, ChildOutcome* lastLook = nullptr) {
    const pid_t self = ::getpid();
    ::kill(-tree.leader, SIGKILL);
    for (int round = 0; round < 1000; ++round) {
      bool left = false;
      const std::vector<ProcessInfo> found = members(tree);
      if (round == 0 && lastLook) account(tree, *lastLook, found);
      for (const ProcessInfo& p : found) {
        if (p.pid == tree.leader) {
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
          if (::wait4(p.pid, &status, WNOHANG, &usage) == p.pid)
            tree.reapedSeconds += secondsOf(usage);
        }
      }
      if (!left) return;
      const timespec pause{0, 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  }

  void watch(const ChildLimits& limits, Tree& tree, double start, ChildOutcome& outcome) {
    sigset_t waitMask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &waitMask);
    for (int signal : INTERRUPTS) sigdelset(&waitMask, signal);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, tree.leader, 0));
    for (;;) {
      double wait = SAMPLE_SECONDS;
      if (limits.wallSeconds > 0 && !outcome.killed) {
        wait = std::clamp(limits.wallSeconds - (monotonicSeconds() - start), 0.0, wait);
      }
      const timespec timeout{0, static_cast<long>(wait * 1e9)};
      pollfd end{pidfd, POLLIN, 0};
      const int ready =
          ::ppoll(pidfd >= 0 ? &end : nullptr, pidfd >= 0 ? 1 : 0, &timeout, &waitMask);
      if (ready < 0 && errno != EINTR) {
        outcome.how = ChildOutcome::runnerFailed;
        outcome.failure =
            "cannot wait for " + std::to_string(tree.leader) + ": " + errorText(errno);
        break;
      }
      if (interruptedBy) {
        interrupted(outcome);
        break;
      }
      if (ended(tree.leader, pidfd, ready, outcome)) break;
      sample(tree, outcome);
      if (!outcome.killed) {
        const ChildOutcome::How overrun = overrunOf(
            limits, outcome.cpuSeconds, outcome.peakMemoryBytes, monotonicSeconds() - start);
        if (overrun != ChildOutcome::exited) {
          outcome.how = overrun;
          outcome.killed = true;
          killTree(tree);
        }
      }
    }
    if (pidfd >= 0) ::close(pidfd);
  }

  // Whether the leader has ended, leaving it unreaped.
  static bool ended(pid_t leader, int pidfd, int ready, ChildOutcome& outcome) {
    if (pidfd >= 0 && ready <= 0) return false;
    siginfo_t info{};
    int result;
    do {
      result = ::waitid(P_PID, static_cast<id_t>(leader), &info,
                        WEXITED | WNOWAIT | (pidfd >= 0 ? 0 : WNOHANG));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure =
          "cannot wait for " + std::to_string(leader) + ": waitid: " + errorText(errno);
      return true;
    }
    return info.si_pid == leader;
  }

  // Kills what is left of the tree, then reaps the leader. False, with the
  // failure in outcome, when the wait failed.
  bool finish(Tree& tree, ChildOutcome& outcome, int* status = nullptr) {
    killTree(tree, &outcome);
    rusage usage{};
    int waitStatus = 0;
    pid_t reaped;
    do {
      reaped = ::wait4(tree.leader, &waitStatus, 0, &usage);
    } while (reaped < 0 && errno == EINTR);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      leaders_.erase(tree.leader);
    }
    if (reaped != tree.leader) {
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure =
          "cannot wait for " + std::to_string(tree.leader) + ": wait4: " + errorText(errno);
      return false;
    }
    outcome.cpuSeconds = std::max(outcome.cpuSeconds, secondsOf(usage) + tree.reapedSeconds);
    outcome.peakMemoryBytes =
        std::max(outcome.peakMemoryBytes, static_cast<std::uint64_t>(usage.ru_maxrss) * 1024);
    if (status) *status = waitStatus;
    return true;
  }

  // The outcome of a run that ended: a limit the tree was killed for, one it
  // passed between two looks, or how the leader ended.
  static void decide(const ChildCommand& command, ChildOutcome::How overrun, int status,
                     ChildOutcome& outcome) {
    const ChildLimits& limits = command.limits;
    if (overrun != ChildOutcome::exited) {
      outcome.how = overrun;
      return;
    }
    outcome.how =
        overrunOf(limits, outcome.cpuSeconds, outcome.peakMemoryBytes, outcome.wallSeconds);
    if (outcome.how != ChildOutcome::exited) return;
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (limits.cpuSeconds > 0 && signal == SIGXCPU) {
      outcome.how = ChildOutcome::cpuLimit;
      return;
    }
    if (limits.outputBytes > 0) {
      struct stat info;
      const bool full = !command.standardOutput.empty() &&
                        ::stat(command.standardOutput.c_str(), &info) == 0 &&
                        static_cast<std::uint64_t>(info.st_size) >= limits.outputBytes;
      if (signal == SIGXFSZ || full) {
        outcome.how = ChildOutcome::outputLimit;
        return;
      }
    }
    if (WIFEXITED(status)) {
      outcome.how = ChildOutcome::exited;
      outcome.exitStatus = WEXITSTATUS(status);
    } else {
      outcome.how = ChildOutcome::signalled;
      outcome.signal = signal;
    }
  }

  sigset_t interrupts_;
  std::mutex mutex_;
  std::set<pid_t> leaders_;  // of the runs going on
};

}  // namespace

ProcessRunner& posixProcessRunner() {
  static PosixProcessRunner runner;
  return runner;
}

bool canStart(const std::string& program) {
  if (program.empty()) return false;
  auto executableFile = [](const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
  };
  if (program.find('/') != std::string::npos) return executableFile(program);
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // An empty entry is the current folder.
    std::string candidate(dir.empty() ? std::string_view(".") : dir);
    candidate += '/';
    candidate += program;
    if (executableFile(candidate)) return true;
    if (colon == std::string_view::npos) return false;
    dirs.remove_prefix(colon + 1);
  }
}

std::string ownExecutablePath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string makeWorkFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

std::uint64_t availableBytes(const std::string& folder) {
  struct statvfs info;
  if (::statvfs(folder.c_str(), &info) != 0) return UINT64_MAX;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool standardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace platform
