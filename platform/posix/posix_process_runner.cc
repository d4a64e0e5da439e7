// Theory of operation
//
// Files. The runner opens the program's standard streams itself, before
// anything starts, and checks what it opened: a standard input that is not a
// regular file or a device (a folder, a FIFO that would block, a socket) is
// the runner's failure naming it, never a hang and never the program's.
//
// Boxed runs (platform/posix/box.h, platform/posix/cgroup.h). Each thread
// keeps a box and a cgroup, made at its first boxed run and kept while the
// program, its arguments, its folder and its limits stay the same. A run
// hands the box its streams; the program joins the cgroup, so the kernel
// counts every process it starts, reaped or not, and all the memory it
// charges (tmpfs, shmem and memfd included), and holds the memory limit and
// the process count. The wait is a ppoll on the keeper's socket with the
// interrupts let in; every SAMPLE_SECONDS it reads the cgroup, and a run
// over its CPU or wall limit is killed through it. Where no cgroup can be
// had the box's tree is sampled from /proc instead, and a run over a limit
// is ended by killing the box, which the next run makes again. Where no box
// can be had the run is unboxed, and says so.
//
// Unboxed runs. The child resets every signal the runner changed, takes a
// process group of its own and its limits (RLIMIT_CPU as a backstop,
// RLIMIT_FSIZE as the output limit), closes every descriptor above 2 and
// execs; an exec failure comes back in the memory it shares with the runner
// until then (over a close-on-exec pipe in a sanitized build, where it is a
// fork). The wait is
// a ppoll on the leader's pidfd with the interrupts let in; every
// SAMPLE_SECONDS the tree is sampled from /proc (platform/posix/
// process_tree.h). The leader's end is seen with waitid(WNOWAIT), which
// leaves it a zombie, so its process group id cannot be taken by anyone
// else while the group is killed. Then every process left of the tree is
// killed and reaped, and only then the leader. A wait that fails is the
// runner's failure, never a status.
#include "platform/posix/posix_process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/posix/box.h"
#include "platform/posix/cgroup.h"
#include "platform/posix/cpu_time.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/process_tree.h"
#include "platform/posix/program_file.h"

namespace platform {
namespace {

constexpr double SAMPLE_SECONDS = 0.01;
// The descriptors made room for at the start (each job's box and cgroup
// hold about twenty).
constexpr rlim_t RESERVED_DESCRIPTORS = 1024;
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

// Opens a file for the child, or says why it could not. A file to read is
// opened without blocking, so that a FIFO with no writer never hangs the
// runner, and must be a regular file or a device.
int openFor(const std::string& path, bool writing, std::string& failure) {
  const char* name = path.empty() ? "/dev/null" : path.c_str();
  int fd;
  do {
    fd = writing ? ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666)
                 : ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure =
        std::string(writing ? "cannot create " : "cannot open ") + name + ": " + errnoText(errno);
    return -1;
  }
  struct stat info;
  const char* wrong = nullptr;
  if (::fstat(fd, &info) != 0) {
    wrong = "it cannot be examined";
  } else if (S_ISDIR(info.st_mode)) {
    wrong = "it is a folder";
  } else if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) {
    wrong = "it is not a regular file";
  }
  if (wrong) {
    failure = std::string(writing ? "cannot create " : "cannot open ") + name + ": " + wrong;
    ::close(fd);
    return -1;
  }
  // The program gets the file as an ordinary one. The open set no other
  // flag that F_SETFL changes, so none is read first.
  ::fcntl(fd, F_SETFL, 0);
  return fd;
}

bool openStreams(const ChildCommand& command, int fds[3], std::string& failure) {
  const std::string* paths[3] = {&command.standardInput, &command.standardOutput,
                                 &command.standardError};
  for (int i = 0; i < 3; ++i) {
    fds[i] = openFor(*paths[i], i > 0, failure);
    if (fds[i] < 0) {
      for (int j = 0; j < i; ++j) ::close(fds[j]);
      return false;
    }
  }
  return true;
}

// How a child that could not start tells its parent why: into the
// parent's own variable where they share memory until the exec, else over a
// close-on-exec pipe.
struct StartReport {
  int* shared = nullptr;
  int pipe = -1;
};

// In the child: tells the parent why it could not start, and ends.
[[noreturn]] void failToStart(const StartReport& report, int error) {
  if (report.shared) {
    *report.shared = error;
  } else {
    ssize_t ignored = ::write(report.pipe, &error, sizeof error);
    (void)ignored;
  }
  ::_exit(127);
}

void setLimit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  ::setrlimit(resource, &limit);
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void startInChild(const ChildCommand& command, char* const* argv, const int fds[3],
                               const StartReport& report) {
  for (int signal : INTERRUPTS) ::signal(signal, SIG_DFL);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGCHLD, SIGXCPU}) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::setpgid(0, 0);
  if (!command.workingDirectory.empty() && ::chdir(command.workingDirectory.c_str()) != 0)
    failToStart(report, errno);
  for (int i = 0; i < 3; ++i) {
    if (::dup2(fds[i], i) < 0) failToStart(report, errno);
  }
  // Nothing the caller left open reaches the program; the report's pipe is
  // close-on-exec already.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  const ChildLimits& limits = command.limits;
  if (limits.cpuSeconds > 0) {
    const rlimit cpu = cpuBackstop(limits.cpuSeconds);
    ::setrlimit(RLIMIT_CPU, &cpu);
  }
  if (limits.outputBytes > 0) setLimit(RLIMIT_FSIZE, limits.outputBytes, limits.outputBytes);
  ::execv(argv[0], argv);
  failToStart(report, errno);
}

// Starts the child as posix_spawn does: it shares this process's memory and
// this thread waits until it has exec'd or failed, so that no page table is
// copied (a fork of a large process with several threads is slow, and
// holds up the others). The child only makes system calls on what it is
// handed, on a stack in this thread's frame, which is idle until then: an
// mmap and munmap of one would take the process's memory map for writing
// and have the kernel flush the other threads' TLBs, once a run. It leads
// a process group of its own from before its exec. Returns the pid, or -1
// with errno; execError is the errno of an exec that failed, or 0.
pid_t spawn(const ChildCommand& command, char* const* argv, const int fds[3], int& execError) {
  execError = 0;
#ifdef KIT_SANITIZED
  // The sanitizers take a stack of the child's own for a stack overflow and
  // say so on standard error: a plain fork keeps them quiet, and the child
  // reports over a pipe.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t forked = ::fork();
  if (forked == 0) startInChild(command, argv, fds, StartReport{nullptr, report[1]});
  const int error = errno;
  ::close(report[1]);
  if (forked > 0) {
    // Both sides set the group, so that it exists before it is signalled.
    ::setpgid(forked, forked);
    int got = 0;
    ssize_t n;
    do {
      n = ::read(report[0], &got, sizeof got);
    } while (n < 0 && errno == EINTR);
    if (n == sizeof got) execError = got;
  }
  ::close(report[0]);
  errno = error;
  return forked;
#else
  struct Start {
    const ChildCommand* command;
    char* const* argv;
    const int* fds;
    StartReport report;
  } start{&command, argv, fds, StartReport{&execError, -1}};
  constexpr std::size_t STACK_SIZE = 64 * 1024;
  alignas(64) char stack[STACK_SIZE];
  const auto child = [](void* argument) -> int {
    const Start& given = *static_cast<const Start*>(argument);
    startInChild(*given.command, given.argv, given.fds, given.report);
  };
  return ::clone(child, stack + STACK_SIZE, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
#endif
}

// Which limit these figures pass, if any; memory first, then CPU, then wall.
ChildOutcome::How overrunOf(const ChildLimits& limits, double cpu, std::uint64_t memory,
                            double wall) {
  if (limits.memoryBytes > 0 && memory > limits.memoryBytes) return ChildOutcome::memoryLimit;
  if (limits.cpuSeconds > 0 && cpu > limits.cpuSeconds) return ChildOutcome::cpuLimit;
  if (limits.wallSeconds > 0 && wall > limits.wallSeconds) return ChildOutcome::wallLimit;
  return ChildOutcome::exited;
}

// The outcome of a run that ended: a limit the tree was killed for, one it
// passed between two looks, or how the program ended.
void decide(const ChildCommand& command, ChildOutcome::How overrun, int status,
            ChildOutcome& outcome, bool memoryLimitHit = false) {
  const ChildLimits& limits = command.limits;
  if (overrun != ChildOutcome::exited) {
    outcome.how = overrun;
    return;
  }
  if (memoryLimitHit) {
    // The kernel killed a process of the tree for the limit, whether or not
    // the runner saw it before the run ended.
    outcome.how = ChildOutcome::memoryLimit;
    outcome.killed = true;
    return;
  }
  outcome.how = overrunOf(limits, outcome.cpuSeconds, outcome.peakMemoryBytes, outcome.wallSeconds);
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

// What a box is made for: the runs that may share one.
std::string boxKey(const ChildCommand& command, const std::string& program) {
  std::string key = program;
  for (const std::string& part : command.arguments) key += '\0' + part;
  key += '\0' + command.workingDirectory;
  for (const std::string& part : command.readOnlyPaths) key += '\0' + part;
  const ChildLimits& limits = command.limits;
  key += '\0' + std::to_string(limits.cpuSeconds) + ' ' + std::to_string(limits.outputBytes) + ' ' +
         std::to_string(limits.memoryBytes) + ' ' + std::to_string(limits.processes);
  return key;
}

// A name for a box's cgroup that no other judge takes: the pid alone is not
// one, since judges in PID namespaces of their own share pids.
std::string cgroupName() {
  static std::atomic<unsigned> boxes{0};
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != sizeof random) {
    const auto now = static_cast<unsigned long long>(monotonicSeconds() * 1e9);
    for (std::size_t i = 0; i < sizeof random; ++i)
      random[i] = static_cast<unsigned char>(now >> (8 * i));
  }
  char text[2 * sizeof random + 1];
  for (std::size_t i = 0; i < sizeof random; ++i) std::snprintf(text + 2 * i, 3, "%02x", random[i]);
  return "cgkit-judge-" + std::to_string(::getpid()) + "-" + text + "-" + std::to_string(++boxes);
}

// A thread's box and cgroup, kept from run to run. The keeper is counted
// among the runs' leaders while it lives, so that no tree of an unboxed run
// takes it, a child of this process's, for an orphan of its own.
struct BoxSlot {
  std::string key;
  std::unique_ptr<BoxCgroup> cgroup;
  std::unique_ptr<Box> box;
  std::string cgroupNote;  // why there is no cgroup
  RunRegistry* runs = nullptr;
  pid_t registered = 0;

  void keep(std::unique_ptr<Box> made, RunRegistry& registry) {
    drop();
    box = std::move(made);
    runs = &registry;
    registered = box->keeper();
    std::lock_guard<std::mutex> lock(runs->mutex());
    runs->leaders().insert(registered);
  }
  void drop() {
    box.reset();
    if (!registered) return;
    std::lock_guard<std::mutex> lock(runs->mutex());
    runs->leaders().erase(registered);
    registered = 0;
  }
  ~BoxSlot() { drop(); }
};

// Destroyed when its thread ends, which ends the box.
thread_local BoxSlot slot;

// Once a box could not be made, none is tried again: the machine gives none.
// Once one was, a box or cgroup that cannot be made is a failure of the run,
// never a run kept less well than the others.
std::mutex refusalMutex;
bool boxesRefused = false;
bool boxesMade = false;
bool cgroupsMade = false;
std::string boxRefusal;

// Grows the descriptor table while this process has one thread: the kernel
// grows a table that threads share only after an RCU grace period, and
// every thread that opens a file meanwhile waits (tens of milliseconds,
// again at each doubling, while --jobs N makes its boxes side by side).
void reserveDescriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2) return;
  const rlim_t highest = std::min(limit.rlim_cur, RESERVED_DESCRIPTORS) - 1;
  const int reserved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, static_cast<int>(highest));
  if (reserved >= 0) ::close(reserved);
}

class PosixProcessRunner final : public ProcessRunner {
 public:
  PosixProcessRunner() {
    reserveDescriptors();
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
    int startError = 0;
    const std::string program = resolveProgram(command.program, startError);
    if (program.empty()) {
      outcome.how = ChildOutcome::notStarted;
      outcome.startError = startError;
      return outcome;
    }
    int fds[3];
    if (!openStreams(command, fds, outcome.failure)) {
      outcome.how = ChildOutcome::runnerFailed;
      return outcome;
    }
    if (command.boxed) {
      std::string note;
      switch (prepareSlot(command, program, note)) {
        case Slot::ready:
          return runBoxed(command, fds, outcome);
        case Slot::failed:
          for (int i = 0; i < 3; ++i) ::close(fds[i]);
          outcome.how = ChildOutcome::runnerFailed;
          outcome.failure = note;
          return outcome;
        case Slot::noBox:
          outcome.isolationNote = note;
          break;
      }
    }
    return runUnboxed(command, program, fds, outcome);
  }

 private:
  ChildOutcome& interrupted(ChildOutcome& outcome) const {
    outcome.how = ChildOutcome::interrupted;
    outcome.signal = interruptedBy;
    return outcome;
  }

  // The mask a wait lets the interrupts in with.
  static sigset_t waitMask() {
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (int signal : INTERRUPTS) sigdelset(&mask, signal);
    return mask;
  }

  // Waits up to the next sample, or less when the wall limit comes first.
  // Returns ppoll's result; a negative one other than an interrupt is the
  // runner's failure, in outcome.
  static int pause(int fd, const ChildLimits& limits, double start, bool killed,
                   ChildOutcome& outcome) {
    double wait = SAMPLE_SECONDS;
    if (limits.wallSeconds > 0 && !killed) {
      wait = std::clamp(limits.wallSeconds - (monotonicSeconds() - start), 0.0, wait);
    }
    const timespec timeout{0, static_cast<long>(wait * 1e9)};
    pollfd end{fd, POLLIN, 0};
    const sigset_t mask = waitMask();
    const int ready = ::ppoll(fd >= 0 ? &end : nullptr, fd >= 0 ? 1 : 0, &timeout, &mask);
    if (ready < 0 && errno != EINTR) {
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = "cannot wait for the program: " + errnoText(errno);
    }
    return ready;
  }

  // --- Boxed runs ---

  enum class Slot { ready, noBox, failed };

  // Makes the thread's box for the command, or keeps the one it has. noBox
  // with note set when the machine gives none; failed with note set when it
  // gave one before and cannot now.
  Slot prepareSlot(const ChildCommand& command, const std::string& program, std::string& note) {
    {
      std::lock_guard<std::mutex> lock(refusalMutex);
      if (boxesRefused) {
        note = boxRefusal;
        return Slot::noBox;
      }
    }
    const std::string key = boxKey(command, program);
    if (slot.box && slot.box->alive() && slot.key == key) return Slot::ready;
    slot.drop();
    slot.cgroup.reset();
    slot.key = key;
    slot.cgroup = BoxCgroup::create(cgroupName(), slot.cgroupNote);
    if (slot.cgroup && !slot.cgroup->setLimits(command.limits.memoryBytes, command.limits.processes,
                                               slot.cgroupNote)) {
      slot.cgroup.reset();
    }
    {
      std::lock_guard<std::mutex> lock(refusalMutex);
      if (slot.cgroup) {
        cgroupsMade = true;
      } else if (cgroupsMade) {
        note = "cannot make the box's cgroup: " + slot.cgroupNote;
        return Slot::failed;
      }
    }
    BoxSettings settings;
    settings.program = program;
    settings.arguments = command.arguments;
    settings.workingDirectory = command.workingDirectory;
    settings.readOnlyPaths = command.readOnlyPaths;
    settings.cpuSeconds = command.limits.cpuSeconds;
    settings.outputBytes = command.limits.outputBytes;
    settings.scratchBytes = command.limits.memoryBytes;
    if (slot.cgroup) settings.cgroupJoinFds = slot.cgroup->joinDescriptors();
    std::string failure;
    std::unique_ptr<Box> made;
    if (giveToBox(command.workingDirectory, failure)) made = Box::start(settings, failure);
    std::lock_guard<std::mutex> lock(refusalMutex);
    if (made) {
      slot.keep(std::move(made), runs_);
      boxesMade = true;
      return Slot::ready;
    }
    slot.cgroup.reset();
    if (boxesMade) {
      note = failure;
      return Slot::failed;
    }
    boxesRefused = true;
    boxRefusal = "no box: " + failure;
    note = boxRefusal;
    return Slot::noBox;
  }

  ChildOutcome runBoxed(const ChildCommand& command, int fds[3], ChildOutcome& outcome) {
    Box& box = *slot.box;
    BoxCgroup* cgroup = slot.cgroup.get();
    outcome.isolation =
        cgroup ? ChildOutcome::Isolation::boxAndCgroup : ChildOutcome::Isolation::box;
    if (!cgroup) outcome.isolationNote = "limits sampled: no cgroup: " + slot.cgroupNote;
    std::string failure;
    if (cgroup && !cgroup->reset(failure)) {
      for (int i = 0; i < 3; ++i) ::close(fds[i]);
      slot.drop();
      slot.cgroup.reset();
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = "cannot make the box's cgroup afresh: " + failure;
      return outcome;
    }
    const ChildLimits& limits = command.limits;
    if (!giveToBox(command.workingDirectory, failure)) {
      for (int i = 0; i < 3; ++i) ::close(fds[i]);
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = failure;
      return outcome;
    }
    // Until the keeper says the program has started, the clock runs from
    // here, so that a run stuck before its exec is still ended.
    double start = monotonicSeconds();
    const bool begun = box.begin(fds, failure);
    for (int i = 0; i < 3; ++i) ::close(fds[i]);
    if (!begun) {
      slot.drop();
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = failure;
      return outcome;
    }
    // Without a cgroup the box's processes are the keeper's descendants.
    ProcessTree tree = ProcessTree::ofKeeper(box.keeper());
    ChildOutcome::How overrun = ChildOutcome::exited;
    bool memoryLimitHit = false;
    // The cgroup's figures so far, taken into the outcome's.
    const auto takeUsage = [&] {
      const CgroupUsage used = cgroup->usage();
      outcome.cpuSeconds = std::max(outcome.cpuSeconds, used.cpuSeconds);
      outcome.peakMemoryBytes = std::max(outcome.peakMemoryBytes, used.peakMemoryBytes);
      memoryLimitHit = memoryLimitHit || used.memoryLimitHit;
    };
    std::optional<KeeperReport> report;
    for (;;) {
      const int ready =
          pause(box.reportDescriptor(), limits, start, overrun != ChildOutcome::exited, outcome);
      if (outcome.how == ChildOutcome::runnerFailed || interruptedBy) {
        slot.drop();  // the box and all in it
        if (cgroup) cgroup->killAll();
        slot.cgroup.reset();
        if (interruptedBy) interrupted(outcome);
        return outcome;
      }
      if (ready > 0) {
        report = box.nextReport();
        if (!report || report->kind != KeeperReport::Kind::started) break;
        // The wall clock is the program's from its exec on.
        start = monotonicSeconds();
        report.reset();
        continue;
      }
      if (cgroup) {
        takeUsage();
      } else {
        tree.sample(outcome.cpuSeconds, outcome.peakMemoryBytes);
      }
      if (overrun != ChildOutcome::exited) continue;
      // With a cgroup the kernel holds the memory limit itself.
      overrun = memoryLimitHit
                    ? ChildOutcome::memoryLimit
                    : overrunOf(limits, outcome.cpuSeconds, cgroup ? 0 : outcome.peakMemoryBytes,
                                monotonicSeconds() - start);
      if (overrun == ChildOutcome::exited) continue;
      outcome.killed = true;
      // Killing the cgroup's processes ends the run and keeps the box; a
      // box without one goes with its run.
      if (!cgroup || !cgroup->killAll()) box.kill();
    }
    outcome.wallSeconds = monotonicSeconds() - start;
    if (cgroup) takeUsage();
    if (!report) {
      if (!outcome.killed) {
        outcome.how = ChildOutcome::runnerFailed;
        outcome.failure = "the box's keeper ended without a report";
        return outcome;
      }
      outcome.how = overrun;
      return outcome;
    }
    outcome.cpuSeconds =
        std::max(outcome.cpuSeconds, static_cast<double>(report->cpuMicroseconds) / 1e6);
    outcome.peakMemoryBytes = std::max(
        outcome.peakMemoryBytes, static_cast<std::uint64_t>(report->maxResidentKibibytes) * 1024);
    switch (report->kind) {
      case KeeperReport::Kind::ended:
        decide(command, overrun, report->waitStatus, outcome, memoryLimitHit);
        return outcome;
      case KeeperReport::Kind::notStarted:
        outcome.how = ChildOutcome::notStarted;
        outcome.startError = report->error;
        return outcome;
      case KeeperReport::Kind::setupFailed:
      case KeeperReport::Kind::ready:
      case KeeperReport::Kind::started:
        break;
    }
    slot.drop();
    outcome.how = ChildOutcome::runnerFailed;
    outcome.failure = "the box failed " + std::string(boxStepName(report->step)) + ": " +
                      errnoText(report->error);
    return outcome;
  }

  // --- Unboxed runs ---

  ChildOutcome runUnboxed(const ChildCommand& command, const std::string& program, int fds[3],
                          ChildOutcome& outcome) {
    const double start = monotonicSeconds();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : command.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // A run that is being started is never taken for an orphan of another;
    // the start itself holds no lock.
    {
      std::lock_guard<std::mutex> lock(runs_.mutex());
      ++runs_.starting();
    }
    int execError = 0;
    const pid_t pid = spawn(command, argv.data(), fds, execError);
    const int startErrno = errno;
    {
      std::lock_guard<std::mutex> lock(runs_.mutex());
      if (pid > 0) runs_.leaders().insert(pid);
      --runs_.starting();
    }
    for (int i = 0; i < 3; ++i) ::close(fds[i]);
    if (pid < 0) {
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = "cannot start " + command.program + ": " + errnoText(startErrno);
      return outcome;
    }

    ProcessTree tree(pid, runs_);
    if (execError != 0) {
      finish(command, tree, outcome);
      if (outcome.how != ChildOutcome::runnerFailed) {
        outcome.how = ChildOutcome::notStarted;
        outcome.startError = execError;
      }
      return outcome;
    }
    watch(command, tree, start, outcome);
    if (outcome.how == ChildOutcome::runnerFailed || outcome.how == ChildOutcome::interrupted) {
      finish(command, tree, outcome);
      return outcome;
    }
    const ChildOutcome::How overrun = outcome.killed ? outcome.how : ChildOutcome::exited;
    int status = 0;
    const bool reaped = finish(command, tree, outcome, &status);
    outcome.wallSeconds = monotonicSeconds() - start;
    if (!reaped) return outcome;
    decide(command, overrun, status, outcome);
    return outcome;
  }

  void watch(const ChildCommand& command, ProcessTree& tree, double start, ChildOutcome& outcome) {
    const ChildLimits& limits = command.limits;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, tree.leader(), 0));
    for (;;) {
      const int ready = pause(pidfd, limits, start, outcome.killed, outcome);
      if (outcome.how == ChildOutcome::runnerFailed) break;
      if (interruptedBy) {
        interrupted(outcome);
        break;
      }
      if (ended(tree.leader(), pidfd, ready, outcome)) {
        if (outcome.how != ChildOutcome::runnerFailed) tree.leaderEnded();
        break;
      }
      if (!command.trusted) tree.sample(outcome.cpuSeconds, outcome.peakMemoryBytes);
      if (!outcome.killed) {
        const ChildOutcome::How overrun =
            overrunOf(limits, command.trusted ? 0 : outcome.cpuSeconds,
                      command.trusted ? 0 : outcome.peakMemoryBytes, monotonicSeconds() - start);
        if (overrun != ChildOutcome::exited) {
          outcome.how = overrun;
          outcome.killed = true;
          double cpu = 0;
          std::uint64_t memory = 0;
          if (command.trusted) {
            ::kill(-tree.leader(), SIGKILL);
          } else {
            tree.killAll(cpu, memory);
          }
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
          "cannot wait for " + std::to_string(leader) + ": waitid: " + errnoText(errno);
      return true;
    }
    return info.si_pid == leader;
  }

  // Kills what is left of the tree, then reaps the leader. False, with the
  // failure in outcome, when the wait failed.
  bool finish(const ChildCommand& command, ProcessTree& tree, ChildOutcome& outcome,
              int* status = nullptr) {
    if (command.trusted) {
      ::kill(-tree.leader(), SIGKILL);
    } else {
      tree.killAll(outcome.cpuSeconds, outcome.peakMemoryBytes);
    }
    rusage usage{};
    int waitStatus = 0;
    pid_t reaped;
    do {
      reaped = ::wait4(tree.leader(), &waitStatus, 0, &usage);
    } while (reaped < 0 && errno == EINTR);
    {
      std::lock_guard<std::mutex> lock(runs_.mutex());
      runs_.leaders().erase(tree.leader());
    }
    if (reaped != tree.leader()) {
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure =
          "cannot wait for " + std::to_string(tree.leader()) + ": wait4: " + errnoText(errno);
      return false;
    }
    outcome.cpuSeconds = std::max(outcome.cpuSeconds, secondsOf(usage) + tree.reapedSeconds());
    outcome.peakMemoryBytes =
        std::max(outcome.peakMemoryBytes, static_cast<std::uint64_t>(usage.ru_maxrss) * 1024);
    if (status) *status = waitStatus;
    return true;
  }

  sigset_t interrupts_;
  RunRegistry runs_;
};

}  // namespace

ProcessRunner& posixProcessRunner() {
  static PosixProcessRunner runner;
  return runner;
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
