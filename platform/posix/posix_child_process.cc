// The child runs in a process group of its own, so that everything it starts
// can be killed with it. The parent watches it every few milliseconds: CPU
// time and resident memory from /proc, wall time from the monotonic clock;
// the kernel's RLIMIT_CPU is a backstop should the parent itself be stopped.
// An exec failure comes back over a close-on-exec pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/child_process.h"

namespace platform {
namespace {

double monotonicSeconds() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds and resident bytes of a running process, from /proc.
bool sample(pid_t pid, double& cpuSeconds, std::uint64_t& residentBytes) {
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
  unsigned long utime = 0, stime = 0;
  long rss = 0;
  // Fields 14 and 15 are utime and stime, 24 is rss (in pages).
  int field = 2;
  for (const char* p = at + 1; *p && field < 24;) {
    while (*p == ' ') ++p;
    ++field;
    if (field == 14) utime = std::strtoul(p, nullptr, 10);
    if (field == 15) stime = std::strtoul(p, nullptr, 10);
    if (field == 24) rss = std::strtol(p, nullptr, 10);
    while (*p && *p != ' ') ++p;
  }
  const long ticks = ::sysconf(_SC_CLK_TCK);
  cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(ticks);
  residentBytes = static_cast<std::uint64_t>(rss < 0 ? 0 : rss) *
                  static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return true;
}

int openOr(const std::string& path, int flags, const char* fallback) {
  const char* name = path.empty() ? fallback : path.c_str();
  return ::open(name, flags | O_CLOEXEC, 0666);
}

// In the child: tells the parent why it could not start, and ends.
[[noreturn]] void failToStart(int reportFd, int error) {
  ssize_t ignored = ::write(reportFd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

[[noreturn]] void startInChild(const ChildCommand& command, int reportFd) {
  auto fail = [&](int error) { failToStart(reportFd, error); };
  ::setpgid(0, 0);
  for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGXCPU}) ::signal(sig, SIG_DFL);
  if (!command.workingDirectory.empty() && ::chdir(command.workingDirectory.c_str()) != 0)
    fail(errno);
  const int in = openOr(command.standardInput, O_RDONLY, "/dev/null");
  const int out = openOr(command.standardOutput, O_WRONLY | O_CREAT | O_TRUNC, "/dev/null");
  const int err = openOr(command.standardError, O_WRONLY | O_CREAT | O_TRUNC, "/dev/null");
  if (in < 0 || out < 0 || err < 0) fail(errno);
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) fail(errno);
  if (command.limits.cpuSeconds > 0) {
    const rlim_t soft = static_cast<rlim_t>(std::ceil(command.limits.cpuSeconds)) + 1;
    const rlimit cpu{soft, soft + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& a : command.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execvp(command.program.c_str(), argv.data());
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

constexpr int INTERRUPTS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The group of the child being run, so that an interrupted runner does not
// leave it behind: its own group does not get the terminal's Ctrl-C.
volatile sig_atomic_t runningGroup = 0;

extern "C" void onRunnerInterrupted(int signal) {
  if (runningGroup > 0) ::kill(-runningGroup, SIGKILL);
  ::_exit(128 + signal);
}

void killChildOnInterrupt() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = onRunnerInterrupted;
  sigfillset(&action.sa_mask);
  for (int signal : INTERRUPTS) ::sigaction(signal, &action, nullptr);
}

}  // namespace

ChildOutcome runChild(const ChildCommand& command) {
  ChildOutcome outcome;
  killChildOnInterrupt();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    outcome.startError = errno;
    return outcome;
  }
  const double start = monotonicSeconds();
  // An interrupt between the fork and noting the group would leave the child
  // behind: hold interrupts off until the group is noted.
  sigset_t interrupts, previous;
  sigemptyset(&interrupts);
  for (int signal : INTERRUPTS) sigaddset(&interrupts, signal);
  ::sigprocmask(SIG_BLOCK, &interrupts, &previous);
  const pid_t pid = ::fork();
  if (pid < 0) {
    outcome.startError = errno;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::close(report[0]);
    ::close(report[1]);
    return outcome;
  }
  if (pid == 0) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    startInChild(command, report[1]);
  }
  // Both sides set the group, so that it exists before anyone signals it.
  ::setpgid(pid, pid);
  runningGroup = pid;
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::close(report[1]);
  int startError = 0;
  const bool notStarted = ::read(report[0], &startError, sizeof startError) == sizeof startError;
  ::close(report[0]);

  ChildOutcome::How overrun = ChildOutcome::exited;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    double cpu = 0;
    std::uint64_t resident = 0;
    if (sample(pid, cpu, resident)) {
      outcome.peakMemoryBytes = std::max(outcome.peakMemoryBytes, resident);
      outcome.cpuSeconds = cpu;
    }
    if (overrun == ChildOutcome::exited) {
      overrun = overrunOf(command.limits, cpu, resident, monotonicSeconds() - start);
      if (overrun != ChildOutcome::exited) ::kill(-pid, SIGKILL);
    }
    const timespec pause{0, 5 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  // Whatever the solution left running in its group goes with it.
  ::kill(-pid, SIGKILL);
  runningGroup = 0;

  outcome.wallSeconds = monotonicSeconds() - start;
  outcome.cpuSeconds =
      std::max(outcome.cpuSeconds,
               static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
  outcome.peakMemoryBytes =
      std::max(outcome.peakMemoryBytes, static_cast<std::uint64_t>(usage.ru_maxrss) * 1024);
  if (notStarted) {
    outcome.how = ChildOutcome::notStarted;
    outcome.startError = startError;
    return outcome;
  }
  if (overrun == ChildOutcome::exited) {
    // Limits passed between two looks, or the kernel's CPU backstop.
    overrun =
        overrunOf(command.limits, outcome.cpuSeconds, outcome.peakMemoryBytes, outcome.wallSeconds);
    if (overrun == ChildOutcome::exited && command.limits.cpuSeconds > 0 && WIFSIGNALED(status) &&
        WTERMSIG(status) == SIGXCPU) {
      overrun = ChildOutcome::cpuLimit;
    }
  }
  if (overrun != ChildOutcome::exited) {
    outcome.how = overrun;
  } else if (WIFEXITED(status)) {
    outcome.how = ChildOutcome::exited;
    outcome.exitStatus = WEXITSTATUS(status);
  } else {
    outcome.how = ChildOutcome::signalled;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return outcome;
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

bool standardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace platform
