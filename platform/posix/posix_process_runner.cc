// Theory of operation
//
// Files. The runner opens the program's standard streams itself, before
// anything starts, and checks what it opened: a standard input that is not a
// regular file or a device (a folder, a FIFO that would block, a socket) is
// the runner's failure naming it, never a hang and never the program's.
//
// Boxed runs (sandbox/box.h, sandbox/cgroup.h). Each thread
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
// Unboxed runs. An untrusted program is kept by a cgroup all the same,
// where one can be had: each thread keeps one for its unboxed runs, reset
// between them, and the child joins it first thing, so that the kernel
// counts and holds all the run does, as in a box. The child resets every
// signal the runner changed, takes a process group of its own and its
// limits (RLIMIT_CPU as a backstop, RLIMIT_FSIZE as the output limit),
// closes every descriptor above 2 and execs; an exec failure comes back
// over a close-on-exec pipe. The wait is a ppoll on the leader's pidfd
// with the interrupts let in; every SAMPLE_SECONDS the cgroup is read, or,
// where there is none, the tree is sampled from /proc (platform/posix/
// process_tree.h). The leader's end is seen with waitid(WNOWAIT), which
// leaves it a zombie, so its process group id cannot be taken by anyone
// else while the group is killed. Then every process left of the tree is
// killed (through the cgroup, where there is one) and the orphans reaped,
// and only then the leader. A wait that fails is the runner's failure,
// never a status.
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

#include "platform/posix/descriptor.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/program_file.h"
#include "platform/posix/run_files.h"
#include "sandbox/box.h"
#include "sandbox/cgroup.h"
#include "sandbox/cpu_time.h"
#include "sandbox/process_tree.h"
#include "sandbox/trace.h"

extern char** environ;

namespace platform {
namespace {

using sandbox::Box;
using sandbox::BoxCgroup;
using sandbox::BoxSettings;
using sandbox::CgroupUsage;
using sandbox::KeeperReport;
using sandbox::ProcessTree;
using sandbox::RunRegistry;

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

// How the child tells the parent why it could not start: a pipe to write
// to, or, where the child shares the parent's memory, the place to put it.
struct StartReport {
  int fd = -1;
  int* error = nullptr;
};

// In the child: tells the parent why it could not start, and ends. A
// negative error is the runner's own (-errno of the move into the cgroup).
[[noreturn]] void failToStart(const StartReport& report, int error) {
  if (report.error) {
    *report.error = error;
  } else {
    ssize_t ignored = ::write(report.fd, &error, sizeof error);
    (void)ignored;
  }
  ::_exit(127);
}

void setLimit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  ::setrlimit(resource, &limit);
}

// In the child, between fork and exec: only async-signal-safe calls. It
// joins the run's cgroup first, if any, so that all it does is the run's.
[[noreturn]] void startInChild(const ChildCommand& command, char* const* argv, char* const* envp,
                               const int fds[3], const StartReport& reportFd,
                               const std::vector<int>* cgroupJoin) {
  if (cgroupJoin) {
    if (const int error = BoxCgroup::joinSelf(*cgroupJoin)) failToStart(reportFd, -error);
  }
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
  // Nothing the caller left open reaches the program; reportFd is
  // close-on-exec already.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  const ChildLimits& limits = command.limits;
  if (limits.cpuSeconds > 0) {
    const rlimit cpu = sandbox::cpuBackstop(limits.cpuSeconds);
    ::setrlimit(RLIMIT_CPU, &cpu);
  }
  // An output of exactly the limit is within it: one byte more is not.
  if (limits.outputBytes > 0)
    setLimit(RLIMIT_FSIZE, limits.outputBytes + 1, limits.outputBytes + 1);
  ::execve(argv[0], argv, envp);
  failToStart(reportFd, errno);
}

// Starts the child as posix_spawn does: it shares this process's memory and
// this thread waits until it has exec'd or failed, so that no page table is
// copied (a fork of a large process with several threads is slow, and
// holds up the others). The child only makes system calls on what it is
// handed, on a stack in this thread's frame, which is idle until then: an
// mmap and munmap of one would take the process's memory map for writing
// and have the kernel flush the other threads' TLBs, once a run. Why it
// could not start comes back in startError (0: it exec'd).
pid_t spawn(const ChildCommand& command, char* const* argv, char* const* envp, const int fds[3],
            const std::vector<int>* cgroupJoin, int& startError) {
  startError = 0;
#ifdef KIT_SANITIZED
  // The sanitizers take a stack of the child's own for a stack overflow and
  // say so on standard error: a plain fork keeps them quiet, and says why
  // it failed over a pipe that closes at the exec.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  const Descriptor reportIn(ends[0]);
  Descriptor reportOut(ends[1]);
  const pid_t forked = ::fork();
  if (forked == 0) startInChild(command, argv, envp, fds, {reportOut.get(), nullptr}, cgroupJoin);
  const int forkError = errno;
  reportOut.reset();
  if (forked < 0) {
    errno = forkError;
    return forked;
  }
  // Both sides set the group, so that it exists before it is signalled.
  ::setpgid(forked, forked);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(reportIn.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof error)) startError = error;
  return forked;
#else
  struct Start {
    const ChildCommand* command;
    char* const* argv;
    char* const* envp;
    const int* fds;
    StartReport report;
    const std::vector<int>* cgroupJoin;
  } start{&command, argv, envp, fds, {-1, &startError}, cgroupJoin};
  constexpr std::size_t STACK_SIZE = 64 * 1024;
  alignas(64) char stack[STACK_SIZE];
  const auto child = [](void* argument) -> int {
    const Start& given = *static_cast<const Start*>(argument);
    startInChild(*given.command, given.argv, given.envp, given.fds, given.report, given.cgroupJoin);
  };
  // The child has set its group, exec'd or failed by the time this returns.
  return ::clone(child, stack + STACK_SIZE, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
#endif
}

// The figures of a run's cgroup so far, taken into its outcome's.
void takeCgroupUsage(const BoxCgroup& cgroup, ChildOutcome& outcome, bool& memoryLimitHit) {
  const CgroupUsage used = cgroup.usage();
  outcome.cpuSeconds = std::max(outcome.cpuSeconds, used.cpuSeconds);
  outcome.peakMemoryBytes = std::max(outcome.peakMemoryBytes, used.peakMemoryBytes);
  memoryLimitHit = memoryLimitHit || used.memoryLimitHit;
}

// Kills an unboxed run's tree through its cgroup, and the leader's process
// group with it: a leader that moved itself out (as root, it may) must end
// too, or its wait would never. False when the cgroup would not empty.
bool killThrough(BoxCgroup& cgroup, pid_t leader) {
  ::kill(-leader, SIGKILL);
  return cgroup.killAll();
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
// written: the most the program wrote to its standard output or to a taken
// file.
void decide(const ChildCommand& command, ChildOutcome::How overrun, int status,
            std::uint64_t written, ChildOutcome& outcome, bool memoryLimitHit = false) {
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
    if (signal == SIGXFSZ || written > limits.outputBytes) {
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
  key += '\0' + command.workingDirectory + (command.scratchWorkingDirectory ? "\1" : "\2");
  for (const std::string& part : command.readOnlyPaths) key += '\0' + part;
  key += '\3';
  if (command.environment) {
    for (const std::string& part : *command.environment) key += '\0' + part;
  }
  key += '\3';
  for (const auto& [name, path] : command.placedFiles) key += '\0' + name;
  key += '\3';
  for (const auto& [name, path] : command.takenFiles) key += '\0' + name;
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

// The program's environment: the one it is given, or this process's own.
std::vector<std::string> environmentOf(const ChildCommand& command) {
  if (command.environment) return *command.environment;
  std::vector<std::string> own;
  for (char** entry = environ; entry && *entry; ++entry) own.emplace_back(*entry);
  return own;
}

// The most bytes of a file the runner copies out: the limit and one more,
// which says it was passed.
std::uint64_t copyLimit(const ChildLimits& limits) {
  return limits.outputBytes > 0 ? limits.outputBytes + 1 : 0;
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

// A thread's cgroup for the runs it makes without a box, kept from run to
// run and reset between them as a box's is, so that a run makes and
// removes no folders. Destroyed when its thread ends.
struct UnboxedCgroup {
  std::unique_ptr<BoxCgroup> cgroup;
  std::uint64_t memoryBytes = 0;  // the limits it holds
  std::uint64_t processes = 0;
};
thread_local UnboxedCgroup unboxedCgroup;

// Once no cgroup could be had for an unboxed run, none is tried again
// (under refusalMutex).
bool unboxedCgroupsRefused = false;
std::string unboxedCgroupRefusal;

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
    RunFiles files;
    if (!files.openStreams(command, outcome.failure)) {
      outcome.how = ChildOutcome::runnerFailed;
      return outcome;
    }
    if (command.boxed) {
      std::string note;
      switch (prepareSlot(command, program, note)) {
        case Slot::ready:
          return runBoxed(command, files, outcome);
        case Slot::failed:
          outcome.how = ChildOutcome::runnerFailed;
          outcome.failure = note;
          return outcome;
        case Slot::noBox:
          outcome.isolationNote = note;
          break;
      }
    }
    return runUnboxed(command, program, files, outcome);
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
    // A thread's mask stays as the runner set it: asked for once.
    static thread_local const sigset_t mask = waitMask();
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
    settings.scratchWorkingDirectory = command.scratchWorkingDirectory;
    settings.readOnlyPaths = command.readOnlyPaths;
    settings.environment = environmentOf(command);
    for (const auto& [name, path] : command.placedFiles) settings.placedFiles.push_back(name);
    for (const auto& [name, path] : command.takenFiles) settings.takenFiles.push_back(name);
    settings.cpuSeconds = command.limits.cpuSeconds;
    settings.outputBytes = command.limits.outputBytes;
    settings.scratchBytes = command.limits.memoryBytes;
    if (slot.cgroup) settings.cgroupJoinCount = slot.cgroup->joinDescriptors().size();
    std::string failure;
    std::unique_ptr<Box> made;
    if (command.scratchWorkingDirectory || sandbox::giveToBox(command.workingDirectory, failure)) {
      made = Box::start(settings, failure);
    }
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

  ChildOutcome runBoxed(const ChildCommand& command, RunFiles& files, ChildOutcome& outcome) {
    Box& box = *slot.box;
    BoxCgroup* cgroup = slot.cgroup.get();
    outcome.isolation =
        cgroup ? ChildOutcome::Isolation::boxAndCgroup : ChildOutcome::Isolation::box;
    if (!cgroup) outcome.isolationNote = "limits sampled: no cgroup: " + slot.cgroupNote;
    std::string failure;
    if (cgroup && !cgroup->reset(failure)) {
      slot.drop();
      slot.cgroup.reset();
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = "cannot make the box's cgroup afresh: " + failure;
      return outcome;
    }
    const ChildLimits& limits = command.limits;
    if ((!command.scratchWorkingDirectory &&
         !sandbox::giveToBox(command.workingDirectory, failure)) ||
        !files.makeBoxCopies(command, failure)) {
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = failure;
      return outcome;
    }
    // Until the keeper has put down when the program exec'd, the clock runs
    // from here, so that a run stuck before its exec is still ended; from
    // then on the wall clock is the program's.
    const double handedOver = monotonicSeconds();
    const auto start = [&] { return box.startedAt().value_or(handedOver); };
    std::vector<int> descriptors = files.boxDescriptors();
    if (cgroup) {
      const std::vector<int>& joins = cgroup->joinDescriptors();
      descriptors.insert(descriptors.end(), joins.begin(), joins.end());
    }
    const bool begun = box.begin(descriptors, failure);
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
          pause(box.reportDescriptor(), limits, start(), overrun != ChildOutcome::exited, outcome);
      if (outcome.how == ChildOutcome::runnerFailed || interruptedBy) {
        slot.drop();  // the box and all in it
        if (cgroup) cgroup->killAll();
        slot.cgroup.reset();
        if (interruptedBy) interrupted(outcome);
        return outcome;
      }
      if (ready > 0) {
        report = box.nextReport();
        break;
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
                                monotonicSeconds() - start());
      if (overrun == ChildOutcome::exited) continue;
      outcome.killed = true;
      // Killing the cgroup's processes ends the run and keeps the box; a
      // box without one goes with its run.
      if (!cgroup || !cgroup->killAll()) box.kill();
    }
    outcome.wallSeconds = monotonicSeconds() - start();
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
      case KeeperReport::Kind::ended: {
        std::uint64_t written = 0;
        if (!files.copyOutputsOut(command, copyLimit(limits), report->takenFiles, written,
                                  failure)) {
          outcome.how = ChildOutcome::runnerFailed;
          outcome.failure = failure;
          return outcome;
        }
        decide(command, overrun, report->waitStatus, written, outcome, memoryLimitHit);
        return outcome;
      }
      case KeeperReport::Kind::notStarted:
        outcome.how = ChildOutcome::notStarted;
        outcome.startError = report->error;
        return outcome;
      case KeeperReport::Kind::setupFailed:
      case KeeperReport::Kind::ready:
        break;
    }
    outcome.how = ChildOutcome::runnerFailed;
    outcome.failure = "the box failed " + box.describe(*report);
    slot.drop();
    return outcome;
  }

  // --- Unboxed runs ---

  // The thread's cgroup for an unboxed run of an untrusted program, reset
  // for it. Null with outcome.cgroupNote set where the machine gives none:
  // the run is then sampled. Null with the runner's failure in outcome
  // where it gave one before and cannot now.
  BoxCgroup* prepareUnboxedCgroup(const ChildCommand& command, ChildOutcome& outcome) {
    const ChildLimits& limits = command.limits;
    UnboxedCgroup& kept = unboxedCgroup;
    std::string why;
    auto fail = [&](const std::string& failure) -> BoxCgroup* {
      kept.cgroup.reset();
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = failure;
      return nullptr;
    };
    if (kept.cgroup) {
      // The last run's zombies hold tasks of the cgroup until reaped.
      sandbox::reapOrphans(runs_);
      if (!kept.cgroup->reset(why)) return fail("cannot make the run's cgroup afresh: " + why);
    } else {
      {
        std::lock_guard<std::mutex> lock(refusalMutex);
        if (unboxedCgroupsRefused) {
          outcome.cgroupNote = unboxedCgroupRefusal;
          return nullptr;
        }
      }
      kept.cgroup = BoxCgroup::create(cgroupName(), why);
      std::lock_guard<std::mutex> lock(refusalMutex);
      if (kept.cgroup) {
        cgroupsMade = true;
        kept.memoryBytes = kept.processes = 0;
      } else if (cgroupsMade) {
        return fail("cannot make the run's cgroup: " + why);
      } else {
        unboxedCgroupsRefused = true;
        unboxedCgroupRefusal = why;
        outcome.cgroupNote = why;
        return nullptr;
      }
    }
    if (kept.memoryBytes != limits.memoryBytes || kept.processes != limits.processes) {
      if (!kept.cgroup->setLimits(limits.memoryBytes, limits.processes, why)) {
        return fail("cannot set the limits of the run's cgroup: " + why);
      }
      kept.memoryBytes = limits.memoryBytes;
      kept.processes = limits.processes;
    }
    return kept.cgroup.get();
  }

  ChildOutcome runUnboxed(const ChildCommand& command, const std::string& program, RunFiles& files,
                          ChildOutcome& outcome) {
    // An untrusted program is kept by a cgroup where there is one, as in a
    // box, and sampled from /proc only where there is none.
    BoxCgroup* cgroup = nullptr;
    if (!command.trusted) {
      cgroup = prepareUnboxedCgroup(command, outcome);
      if (outcome.how == ChildOutcome::runnerFailed) return outcome;
      outcome.isolation = cgroup ? ChildOutcome::Isolation::cgroup : ChildOutcome::Isolation::none;
    }
    if (!placeFilesIn(command, outcome.failure)) {
      outcome.how = ChildOutcome::runnerFailed;
      return outcome;
    }
    const double start = monotonicSeconds();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : command.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    std::vector<char*> envp;
    if (command.environment) {
      environment = *command.environment;
      for (std::string& entry : environment) envp.push_back(entry.data());
      envp.push_back(nullptr);
    }
    char* const* envArray = command.environment ? envp.data() : environ;

    if (sandbox::tracing()) {
      sandbox::trace("runner: start " + program + " without a box, " +
                     (cgroup ? "in the cgroup " + cgroup->folders()[0] : std::string("sampled")));
    }
    pid_t pid = -1;
    int execError = 0;
    // A run that is being started is never taken for an orphan of another;
    // the fork itself, slow in a large process, holds no lock.
    {
      std::lock_guard<std::mutex> lock(runs_.mutex());
      ++runs_.starting();
    }
    files.makeStreamsBlocking();
    pid = spawn(command, argv.data(), envArray, files.streams().data(),
                cgroup ? &cgroup->joinDescriptors() : nullptr, execError);
    const int startErrno = errno;
    {
      std::lock_guard<std::mutex> lock(runs_.mutex());
      if (pid > 0) runs_.leaders().insert(pid);
      --runs_.starting();
    }
    if (pid < 0) {
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = "cannot start " + command.program + ": " + errnoText(startErrno);
      return outcome;
    }

    ProcessTree tree(pid, runs_);
    bool memoryLimitHit = false;
    if (execError != 0) {
      finish(command, tree, cgroup, outcome, memoryLimitHit);
      if (outcome.how == ChildOutcome::runnerFailed) return outcome;
      if (execError < 0) {
        outcome.how = ChildOutcome::runnerFailed;
        outcome.failure =
            "cannot move " + command.program + " into its cgroup: " + errnoText(-execError);
        return outcome;
      }
      outcome.how = ChildOutcome::notStarted;
      outcome.startError = execError;
      return outcome;
    }
    watch(command, tree, cgroup, start, outcome, memoryLimitHit);
    if (outcome.how == ChildOutcome::runnerFailed || outcome.how == ChildOutcome::interrupted) {
      finish(command, tree, cgroup, outcome, memoryLimitHit);
      return outcome;
    }
    const ChildOutcome::How overrun = outcome.killed ? outcome.how : ChildOutcome::exited;
    int status = 0;
    const bool reaped = finish(command, tree, cgroup, outcome, memoryLimitHit, &status);
    outcome.wallSeconds = monotonicSeconds() - start;
    if (!reaped) return outcome;
    std::uint64_t written = 0;
    if (!takeFilesOut(command, copyLimit(command.limits), written, outcome.failure)) {
      outcome.how = ChildOutcome::runnerFailed;
      return outcome;
    }
    // What it wrote counts only against an output limit.
    struct stat output;
    if (command.limits.outputBytes > 0 && ::fstat(files.streams()[1], &output) == 0 &&
        S_ISREG(output.st_mode)) {
      written = std::max(written, static_cast<std::uint64_t>(output.st_size));
    }
    decide(command, overrun, status, written, outcome, memoryLimitHit);
    return outcome;
  }

  // Waits for the leader's end, keeping the limits: the cgroup's figures,
  // where there is one, which holds the memory limit itself, or a sample of
  // the tree; the trusted program's wall clock alone.
  void watch(const ChildCommand& command, ProcessTree& tree, BoxCgroup* cgroup, double start,
             ChildOutcome& outcome, bool& memoryLimitHit) {
    const ChildLimits& limits = command.limits;
    const Descriptor leader(static_cast<int>(::syscall(SYS_pidfd_open, tree.leader(), 0)));
    const int pidfd = leader.get();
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
      if (cgroup) {
        takeCgroupUsage(*cgroup, outcome, memoryLimitHit);
      } else if (!command.trusted) {
        tree.sample(outcome.cpuSeconds, outcome.peakMemoryBytes);
      }
      if (!outcome.killed) {
        const bool counted = !command.trusted;
        const ChildOutcome::How overrun =
            memoryLimitHit ? ChildOutcome::memoryLimit
                           : overrunOf(limits, counted ? outcome.cpuSeconds : 0,
                                       counted && !cgroup ? outcome.peakMemoryBytes : 0,
                                       monotonicSeconds() - start);
        if (overrun != ChildOutcome::exited) {
          outcome.how = overrun;
          outcome.killed = true;
          double cpu = 0;
          std::uint64_t memory = 0;
          if (command.trusted) {
            ::kill(-tree.leader(), SIGKILL);
          } else if (cgroup) {
            killThrough(*cgroup, tree.leader());
          } else {
            tree.killAll(cpu, memory);
          }
        }
      }
    }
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

  // Kills what is left of the tree (through its cgroup, where it has one,
  // then reaping the orphans that leaves), then reaps the leader. False,
  // with the failure in outcome, when the wait failed or the cgroup could
  // not be emptied.
  bool finish(const ChildCommand& command, ProcessTree& tree, BoxCgroup* cgroup,
              ChildOutcome& outcome, bool& memoryLimitHit, int* status = nullptr) {
    bool emptied = true;
    if (command.trusted) {
      ::kill(-tree.leader(), SIGKILL);
    } else if (cgroup) {
      emptied = killThrough(*cgroup, tree.leader());
      takeCgroupUsage(*cgroup, outcome, memoryLimitHit);
      sandbox::reapOrphans(runs_);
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
    if (!emptied && outcome.how != ChildOutcome::interrupted) {
      outcome.how = ChildOutcome::runnerFailed;
      outcome.failure = "processes of the run would not die";
      return false;
    }
    outcome.cpuSeconds =
        std::max(outcome.cpuSeconds, sandbox::secondsOf(usage) + tree.reapedSeconds());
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
