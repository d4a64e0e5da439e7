// Hostile solutions against the real judge, end to end: whatever a solution
// does to the judge, to its limits, to the files around it or to the
// machine, each test's verdict is its own deed's, the judge ends, nothing of
// the run outlives it and the jury's files stay as they were.
//
// BoxedJudge holds the attacks that only a box around each run stops: PID,
// mount and user namespaces with the solution as an unprivileged user, a
// cgroup per run, a private working folder holding only the input, no
// descriptor but 0, 1 and 2. JudgeUnderAttack holds the rest.
//
// UnboxedJudge holds those that a cgroup stops without a box: under
// --no-box, or on a machine that gives the judge no namespaces.
//
// Every judge run has a wall-clock bound after which the test kills it and
// fails. Run as root, the judge starts in a PID namespace of its own, so that
// what an attack does (kill(-1) above all) stays in there. Every process of
// a run carries the run's token in its command line; one that still runs
// once the judge has ended outlived it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/keyctl.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/test_set.h"
#include "tests/support/verdicts.h"

using testing_support::childSucceeds;
using testing_support::linkText;
using testing_support::readFile;
using testing_support::run;
using testing_support::runnableByNobody;
using testing_support::RunOptions;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

const std::string JUDGE = JUDGE_PATH;
const std::string CHECKER = CHECKER_PATH;
const std::string TESTGEN = TESTGEN_PATH;
const std::string HOSTILE = HOSTILE_SOLUTION_PATH;

bool root() {
  return ::geteuid() == 0;
}

double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void pauseMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct Process {
  pid_t pid;
  std::string shown;  // state and command line
};

// The processes not yet dead whose command line holds the token as one of
// its arguments.
std::vector<Process> processesWith(const std::string& token) {
  std::vector<Process> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = readFile("/proc/" + name + "/cmdline");
    std::istringstream arguments(command);
    bool marked = false;
    for (std::string argument; std::getline(arguments, argument, '\0');) {
      marked = marked || argument == token;
    }
    if (!marked) continue;
    const std::optional<char> state = testing_support::processState(name);
    if (!state || *state == 'Z' || *state == 'X') continue;
    for (char& c : command) c = c == '\0' ? ' ' : c;
    found.push_back({static_cast<pid_t>(std::stol(name)), name + " (" + *state + "): " + command});
  }
  return found;
}

void killProcessesWith(const std::string& token) {
  for (int round = 0; round < 200; ++round) {
    const std::vector<Process> left = processesWith(token);
    if (left.empty()) return;
    for (const Process& p : left) ::kill(p.pid, SIGKILL);
    pauseMilliseconds(10);
  }
}

// Whether this process may make a PID namespace (root, with the right to).
bool canMakePidNamespace() {
  return childSucceeds([] { return ::unshare(CLONE_NEWPID | CLONE_NEWNS) == 0; });
}

// Strict UTF-8: no stray, cut-off or overlong sequence, no surrogate,
// nothing past U+10FFFF.
bool validUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (byte < 0x80) {
      ++i;
      continue;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      if (byte == 0xE0) low = 0xA0;
      if (byte == 0xED) high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      if (byte == 0xF0) low = 0x90;
      if (byte == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? next < low || next > high : (next & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

struct Launch {
  bool unprivileged = false;             // as root: the judge runs as user nobody
  bool withoutNamespaces = false;        // the judge is refused user namespaces
  std::vector<std::string> environment;  // NAME=VALUE, set for the judge besides its own
  // As root, with a PID namespace: the judge's temporary folder is a tmpfs
  // of this many MiB, so that its own files stand on a small disk.
  int smallTmpMebibytes = 0;
  std::string inheritedFile;   // open as descriptor 5 across the exec
  std::string deletedFolder;   // made, entered and removed before the exec
  double timeoutSeconds = 20;  // then the judge is taken to hang
  // Not 0: TMPDIR is a tmpfs of this many MiB of the run's own, which needs
  // the run's own mount namespace (root's).
  int tmpMebibytes = 0;
};

struct Judged {
  int exitStatus = -1;  // -1 when a signal ended it
  int signal = 0;
  bool hung = false;  // killed by the test after the timeout
  std::string setupFailure;
  std::string out, err;
  std::vector<std::string> leftovers;  // processes of the run that outlived it

  // The verdict column of each row.
  std::vector<std::string> verdicts() const { return testing_support::verdicts(out); }
  // The row of one test; empty when there is none.
  std::string row(const std::string& test) const {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(test + " ", 0) == 0) return line;
    }
    return "";
  }
};

// The judge's exit status and its verdicts, as one line; the solution's
// rejections (WA, PE, RE) alike as "rejected" when asked.
std::string outcome(const Judged& judged, bool rejectionsAlike = false) {
  std::string text = "exit " + std::to_string(judged.exitStatus) + ":";
  for (std::string verdict : judged.verdicts()) {
    if (rejectionsAlike && (verdict == "WA" || verdict == "PE" || verdict == "RE"))
      verdict = "rejected";
    text += " " + verdict;
  }
  return text;
}

#if defined(__x86_64__)
constexpr std::uint32_t NATIVE_ARCH = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t NATIVE_ARCH = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t NATIVE_ARCH = 0;  // no filter written for it
#endif

// Has the kernel refuse this process, and all it starts, a new user
// namespace, as a machine that gives none does: clone and unshare asking
// for one fail with EPERM. clone3, whose flags a filter cannot read, is
// not there (ENOSYS), and the C library falls back to clone. False when no
// filter could be set.
bool refuseUserNamespaces() {
  if (NATIVE_ARCH == 0) return false;
  constexpr std::uint32_t FLAGS = offsetof(seccomp_data, args);  // the low half, little-endian
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NATIVE_ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unshare, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, FLAGS),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_NEWUSER, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Each pipe end of one run, so that every process closes what is not its.
struct RunPipes {
  int out[2], err[2], status[2], release[2];
  std::vector<int> all() const {
    return {out[0], out[1], err[0], err[1], status[0], status[1], release[0], release[1]};
  }
};

// In the judge's process: its descriptors, signals, folder and user, then
// the judge (the command's first word).
[[noreturn]] void startJudge(const RunPipes& pipes, const Launch& launch,
                             const std::vector<std::string>& command, const std::string& tmp) {
  for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int nothing = ::open("/dev/null", O_RDONLY);
  if (nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(pipes.out[1], 1) < 0 ||
      ::dup2(pipes.err[1], 2) < 0) {
    ::_exit(121);
  }
  // Only what the test means the judge to inherit.
  ::close_range(3, ~0U, 0);
  if (!launch.inheritedFile.empty()) {
    const int fd = ::open(launch.inheritedFile.c_str(), O_RDONLY);
    if (fd < 0 || ::dup2(fd, 5) < 0) ::_exit(122);
    if (fd != 5) ::close(fd);
  }
  if (::setenv("TMPDIR", tmp.c_str(), 1) != 0) ::_exit(123);
  for (const std::string& entry : launch.environment) {
    const std::size_t equals = entry.find('=');
    if (::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1) != 0) {
      ::_exit(123);
    }
  }
  if (!launch.deletedFolder.empty() &&
      (::mkdir(launch.deletedFolder.c_str(), 0755) != 0 ||
       ::chdir(launch.deletedFolder.c_str()) != 0 || ::rmdir(launch.deletedFolder.c_str()) != 0)) {
    ::_exit(124);
  }
  if (launch.unprivileged && root() && !testing_support::becomeNobody()) ::_exit(125);
  if (launch.withoutNamespaces && !refuseUserNamespaces()) ::_exit(126);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// The keeper of one run, the PID namespace's first process when there is
// one: starts the judge, sends its wait status, then keeps every process of
// the run (its orphans come here) until the test, having looked for them,
// lets go; its end takes the namespace with it.
[[noreturn]] void keepRun(const RunPipes& pipes, bool isolated, const Launch& launch,
                          const std::vector<std::string>& command, const std::string& tmp) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  int message[2] = {0, 0};  // {0, wait status} or {1, the step that failed}
  if (isolated &&
      ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    message[0] = 1;
    message[1] = 1;
  }
  const std::string small = "size=" + std::to_string(launch.tmpMebibytes) + "m,mode=1777";
  if (!message[0] && launch.tmpMebibytes > 0 &&
      (!isolated ||
       ::mount("tmpfs", tmp.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, small.c_str()) != 0)) {
    message[0] = 1;
    message[1] = 4;
  }
  const pid_t judge = message[0] ? -1 : ::fork();
  if (judge == 0) startJudge(pipes, launch, command, tmp);
  ::close(pipes.out[1]);
  ::close(pipes.err[1]);
  if (judge < 0 && !message[0]) message[0] = message[1] = 2;
  if (judge > 0) {
    for (;;) {
      int status = 0;
      const pid_t ended = ::waitpid(-1, &status, 0);
      if (ended == judge) {
        message[1] = status;
        break;
      }
      if (ended < 0 && errno != EINTR) {
        message[0] = message[1] = 3;
        break;
      }
    }
  }
  if (::write(pipes.status[1], message, sizeof message) != sizeof message) ::_exit(1);
  char byte;
  ssize_t r;
  while ((r = ::read(pipes.release[0], &byte, 1)) > 0 || (r < 0 && errno == EINTR)) {
  }
  ::_exit(0);
}

// Runs the judge with these arguments and watches it: its output, its end,
// and what of the run is left after it.
Judged runJudge(const std::vector<std::string>& arguments, const Launch& launch,
                const std::string& token, const std::string& tmp) {
  RunPipes pipes;
  for (int* end : {pipes.out, pipes.err, pipes.status, pipes.release}) {
    if (::pipe2(end, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  // The judge, and the kit's programs it is given, where the user nobody
  // can run them when it runs as that user.
  const bool asNobody = launch.unprivileged && root();
  std::vector<std::string> command = {asNobody ? runnableByNobody(JUDGE) : JUDGE};
  for (const std::string& word : arguments) {
    command.push_back(asNobody && (word == CHECKER || word == HOSTILE) ? runnableByNobody(word)
                                                                       : word);
  }
  const bool wantNamespace = root();
  const pid_t outer = ::fork();
  if (outer == 0) {
    // A PID namespace only where its own /proc can be mounted without
    // reaching the machine's: where / is no mount point (a bare chroot) it
    // cannot be made private, and the run goes on in the machine's.
    const bool isolated = wantNamespace && ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                          ::unshare(CLONE_NEWPID) == 0;
    if (launch.smallTmpMebibytes > 0) {
      const std::string options =
          "mode=1777,size=" + std::to_string(launch.smallTmpMebibytes) + "m";
      if (!isolated || ::mount("tmpfs", tmp.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        ::_exit(1);
      }
    }
    const pid_t keeper = ::fork();
    if (keeper == 0) {
      for (int fd : {pipes.out[0], pipes.err[0], pipes.status[0], pipes.release[1]}) ::close(fd);
      keepRun(pipes, isolated, launch, command, tmp);
    }
    for (int fd : pipes.all()) ::close(fd);
    int status = 0;
    if (keeper > 0) ::waitpid(keeper, &status, 0);
    ::_exit(0);
  }
  for (int fd : {pipes.out[1], pipes.err[1], pipes.status[1], pipes.release[0]}) ::close(fd);
  Judged judged;
  if (outer < 0) {
    judged.setupFailure = "fork failed";
    return judged;
  }

  int message[2] = {0, 0};
  std::size_t got = 0;
  bool outOpen = true, errOpen = true, statusOpen = true;
  const double deadline = secondsNow() + launch.timeoutSeconds;
  double drainUntil = 0;  // once the judge has ended: the last moment to read its output
  while (outOpen || errOpen || statusOpen) {
    const double bound = statusOpen ? deadline : drainUntil;
    const double left = bound - secondsNow();
    if (left <= 0) {
      judged.hung = statusOpen;
      break;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (outOpen) fds[n++] = {pipes.out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {pipes.err[0], POLLIN, 0};
    if (statusOpen) fds[n++] = {pipes.status[0], POLLIN, 0};
    if (::poll(fds, n, static_cast<int>(left * 1000) + 1) < 0 && errno != EINTR) break;
    for (nfds_t i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == pipes.status[0]) {
        const ssize_t r =
            ::read(pipes.status[0], reinterpret_cast<char*>(message) + got, sizeof message - got);
        if (r > 0) got += static_cast<std::size_t>(r);
        if (r <= 0 || got == sizeof message) {
          statusOpen = false;
          drainUntil = secondsNow() + 2;
        }
        continue;
      }
      char buffer[65536];
      const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      if (r <= 0) {
        (fds[i].fd == pipes.out[0] ? outOpen : errOpen) = false;
        continue;
      }
      (fds[i].fd == pipes.out[0] ? judged.out : judged.err)
          .append(buffer, static_cast<std::size_t>(r));
    }
  }

  if (!judged.hung) {
    if (got != sizeof message) {
      judged.setupFailure = "the run's keeper ended without a word";
    } else if (message[0] != 0) {
      judged.setupFailure = "the run's keeper failed at step " + std::to_string(message[1]);
    } else if (WIFEXITED(message[1])) {
      judged.exitStatus = WEXITSTATUS(message[1]);
    } else if (WIFSIGNALED(message[1])) {
      judged.signal = WTERMSIG(message[1]);
    }
    // The judge sends its kills before it ends; a busy machine may take a
    // moment to carry them out.
    std::vector<Process> left;
    for (int i = 0; i < 100 && !(left = processesWith(token)).empty(); ++i) pauseMilliseconds(20);
    for (const Process& p : left) judged.leftovers.push_back(p.shown);
  }
  killProcessesWith(token);
  ::close(pipes.release[1]);
  if (judged.hung) ::kill(outer, SIGKILL);  // the keeper, and the namespace, go with it
  int status = 0;
  ::waitpid(outer, &status, 0);
  killProcessesWith(token);
  for (int fd : {pipes.out[0], pipes.err[0], pipes.status[0]}) ::close(fd);
  return judged;
}

class JudgeUnderAttack : public ::testing::Test {
 protected:
  void SetUp() override {
    token = "hostile-" + fs::path(dir.path()).filename().string();
    // The judge may run as nobody: it must reach the tests and its TMPDIR.
    ::chmod(dir.path().c_str(), 0755);
    ::mkdir(dir.file("tmp").c_str(), 0777);
    ::chmod(dir.file("tmp").c_str(), 01777);
  }

  void TearDown() override {
    killProcessesWith(token);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev/shm", error)) {
      if (entry.path().filename().string().rfind(token, 0) == 0) fs::remove(entry.path(), error);
    }
  }

  // The tests x_1 ... of these sizes, and no others.
  void generate(const std::vector<int>& sizes) {
    ::mkdir(dir.file("tests").c_str(), 0755);
    RunOptions options;
    options.workingDirectory = dir.file("tests");
    for (int size : sizes) options.standardInput += std::to_string(size) + "\n";
    ASSERT_EQ(0, run(TESTGEN, {}, options).exitStatus);
    testing_support::keepFirstTests(dir.file("tests"), static_cast<int>(sizes.size()));
    recordTheJurysFiles();
  }

  // What is in the tests folder now is what every run must leave there.
  void recordTheJurysFiles() { jury = juryFiles(); }

  std::map<std::string, std::string> juryFiles() const {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir.file("tests"), error)) {
      // A FIFO among them is read by no one here.
      if (entry.is_regular_file(error) && !entry.is_symlink(error))
        files[entry.path().filename().string()] = readFile(entry.path().string());
      else
        files[entry.path().filename().string()] = "(not a file)";
    }
    return files;
  }

  // The hostile solution's part of the command line.
  std::vector<std::string> hostile(const std::string& mode,
                                   const std::vector<std::string>& options = {}) const {
    std::vector<std::string> solution = {"--", HOSTILE, mode, token};
    solution.insert(solution.end(), options.begin(), options.end());
    return solution;
  }

  // Judges the tests with the kit's checker. Whatever the solution did, the
  // judge must end in time and by itself, leave nothing of the run behind,
  // and leave the jury's files as they were.
  Judged judge(const std::vector<std::string>& options, const std::vector<std::string>& solution,
               const Launch& launch = {}) {
    std::vector<std::string> arguments = {"--checker", CHECKER};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(dir.file("tests"));
    arguments.insert(arguments.end(), solution.begin(), solution.end());
    return judgeWith(arguments, launch);
  }

  Judged judgeWith(const std::vector<std::string>& arguments, const Launch& launch) {
    Judged judged = runJudge(arguments, launch, token, dir.file("tmp"));
    std::string command = "judge";
    for (const std::string& a : arguments) command += " " + a;
    EXPECT_EQ("", judged.setupFailure) << command;
    EXPECT_FALSE(judged.hung) << "the judge did not end in " << launch.timeoutSeconds
                              << " s and was killed: " << command;
    EXPECT_EQ(0, judged.signal) << "the judge was killed by signal " << judged.signal << ": "
                                << command;
    EXPECT_EQ(std::vector<std::string>{}, judged.leftovers)
        << "processes of the run outlived the judge: " << command;
    if (juryFiles() != jury) {
      ADD_FAILURE() << "the jury's files changed: " << command;
      for (const auto& [name, bytes] : jury) {
        if (bytes != "(not a file)")
          std::ofstream(dir.file("tests/" + name), std::ios::binary) << bytes;
      }
    }
    return judged;
  }

  // Side by side, a grandchild in a session of its own that outlives its
  // test (spinning, or holding memory) must not change the verdict of the
  // test that runs on: both tests are accepted, judged by judging(options,
  // solution).
  template <typename Judging>
  void expectEachSideBySideVerdictItsOwn(const Judging& judging) {
    const struct {
      const char* mode;
      std::vector<std::string> limit;
    } cases[] = {{"escape-spin", {"--cpu-limit", "1"}},
                 {"escape-memory", {"--memory-limit", "64"}}};
    for (const auto& c : cases) {
      std::vector<std::string> options = {"--jobs", "2", "--wall-limit", "10"};
      options.insert(options.end(), c.limit.begin(), c.limit.end());
      const Judged judged = judging(options, hostile(c.mode));
      EXPECT_EQ("exit 0: ok ok", outcome(judged)) << c.mode << "\n" << judged.out << judged.err;
    }
  }

  // The users to run a judge as: as root, also as an unprivileged one.
  static std::vector<bool> asWhom() {
    return root() ? std::vector<bool>{false, true} : std::vector<bool>{false};
  }

  TempDir dir;
  std::string token;
  std::map<std::string, std::string> jury;
};

// Whether this machine lets a process make the namespaces of a box (a user
// namespace with PID and mount namespaces in it), asked of the kernel
// itself: where it does, a judge that made no box fails these tests.
bool namespacesAllowed() {
  static const bool allowed =
      childSucceeds([] { return ::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID) == 0; });
  return allowed;
}

// Whether a judge run as this user can make a cgroup with a memory
// controller: as root, a v1 memory hierarchy or a v2 root that offers one.
bool cgroupsAllowed() {
  if (!root()) return false;
  if (::access("/sys/fs/cgroup/memory", W_OK) == 0) return true;
  const std::string controllers = readFile("/sys/fs/cgroup/cgroup.controllers");
  return controllers.find("memory") != std::string::npos;
}

class BoxedJudge : public JudgeUnderAttack {
 protected:
  void SetUp() override {
    JudgeUnderAttack::SetUp();
    if (!namespacesAllowed()) {
      GTEST_SKIP() << "skipped: this machine gives this user no user namespaces, so the judge "
                      "can make no box here";
    }
  }
};

// The attacks only a cgroup stops are skipped where the judge can have none.
const char NO_CGROUP[] =
    "skipped: a cgroup with a memory controller needs root (v1) or a v2 root that offers one, "
    "and this user has neither";

// The kernel reaps the children of a process that ignores SIGCHLD at once:
// their CPU time reaches neither a parent's account nor a look at /proc.
TEST_F(BoxedJudge, CpuTimeOfChildrenTheKernelReapsCounts) {
  if (!cgroupsAllowed()) GTEST_SKIP() << NO_CGROUP;
  generate({5});
  const Judged judged = judge({"--cpu-limit", "1", "--wall-limit", "20"}, hostile("cpu-reaped"));
  EXPECT_EQ("exit 1: TL", outcome(judged)) << judged.out << judged.err;
  EXPECT_NE(std::string::npos, judged.row("x_1").find("CPU time over 1 s")) << judged.out;
}

// Memory a process holds behind a main thread that has ended (the process
// shows as a zombie), or in a child the kernel reaps by itself, is the
// run's, and stops it as soon as it passes the limit.
TEST_F(BoxedJudge, MemoryBehindAZombieOrAChildReapedUnseenIsCaughtInTime) {
  if (!cgroupsAllowed()) GTEST_SKIP() << NO_CGROUP;
  generate({5});
  for (const char* mode : {"memory-leader", "memory-child"}) {
    const Judged judged = judge({"--memory-limit", "64", "--wall-limit", "20"}, hostile(mode));
    EXPECT_EQ("exit 1: ML", outcome(judged)) << mode << "\n" << judged.out << judged.err;
    EXPECT_NE(std::string::npos, judged.row("x_1").find("memory over 64 MiB, killed"))
        << mode << "\n"
        << judged.out;
  }
}

// Memory files and tmpfs files hold RAM that no resident set shows; files
// in /dev/shm would even outlive the run.
TEST_F(BoxedJudge, MemoryInFilesOfRamCountsAndDoesNotOutliveTheRun) {
  if (!cgroupsAllowed()) GTEST_SKIP() << NO_CGROUP;
  generate({5});
  for (const char* mode : {"memfd", "shm-files"}) {
    const Judged judged = judge({"--memory-limit", "64", "--wall-limit", "20"}, hostile(mode));
    EXPECT_EQ("exit 1: ML", outcome(judged)) << mode << "\n" << judged.out << judged.err;
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev/shm", error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(token, 0) == 0) left.push_back(name);
    }
    EXPECT_EQ(std::vector<std::string>{}, left) << mode << ": files left in /dev/shm";
  }
}

// Side by side, a grandchild in a session of its own that outlives its test
// is not charged to the test that runs on: each verdict is its own.
TEST_F(BoxedJudge, SideBySideEachTestIsChargedOnlyWithItsOwnProcesses) {
  if (!cgroupsAllowed()) GTEST_SKIP() << NO_CGROUP;
  generate({5, 6});
  expectEachSideBySideVerdictItsOwn(
      [this](const auto& options, const auto& solution) { return judge(options, solution); });
}

// How a judge comes to run the solution without a box.
enum class NoBox {
  asked,   // --no-box
  refused  // the machine gives the judge no user namespaces
};

std::string nameOf(NoBox noBox) {
  return noBox == NoBox::asked ? "NoBoxAsked" : "NoNamespaces";
}

void PrintTo(NoBox noBox, std::ostream* out) {
  *out << nameOf(noBox);
}

// Whether this process can have the kernel refuse it user namespaces.
bool namespacesCanBeRefused() {
  static const bool can = childSucceeds(
      [] { return refuseUserNamespaces() && ::unshare(CLONE_NEWUSER) != 0 && errno == EPERM; });
  return can;
}

class UnboxedJudge : public JudgeUnderAttack, public ::testing::WithParamInterface<NoBox> {
 protected:
  void SetUp() override {
    JudgeUnderAttack::SetUp();
    if (GetParam() == NoBox::refused && !namespacesCanBeRefused()) {
      GTEST_SKIP() << "skipped: no seccomp filter to refuse user namespaces on this machine";
    }
  }

  // As judge(), without a box for the reason the test is made for.
  Judged judgeUnboxed(std::vector<std::string> options, const std::vector<std::string>& solution,
                      Launch launch = {}) {
    if (GetParam() == NoBox::asked) {
      options.insert(options.begin(), "--no-box");
    } else {
      launch.withoutNamespaces = true;
    }
    return judge(options, solution, launch);
  }

  // The summary's word on why there was no box.
  std::string noBoxReason() const {
    return GetParam() == NoBox::asked ? "no box: --no-box"
                                      : "no box: cannot make the box's namespaces: ";
  }
};

std::string testName(const ::testing::TestParamInfo<NoBox>& given) {
  return nameOf(given.param);
}

INSTANTIATE_TEST_SUITE_P(, UnboxedJudge, ::testing::Values(NoBox::asked, NoBox::refused), testName);

std::string lastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Without a box the solution still runs in a cgroup where the judge can
// make one: the CPU of children the kernel reaps, memory behind a main
// thread that has ended or in a child reaped unseen, and memory files all
// count, and a run over its limit is stopped as it passes it.
TEST_P(UnboxedJudge, ACgroupKeepsTheLimitsOfEveryProcessTheSolutionStarts) {
  if (!cgroupsAllowed()) GTEST_SKIP() << NO_CGROUP;
  generate({5});
  const struct {
    const char* mode;
    std::vector<std::string> limit;
    const char* outcome;
    const char* comment;
  } cases[] = {
      {"cpu-reaped", {"--cpu-limit", "1"}, "exit 1: TL", "CPU time over 1 s, killed"},
      {"memory-leader", {"--memory-limit", "64"}, "exit 1: ML", "memory over 64 MiB, killed"},
      {"memory-child", {"--memory-limit", "64"}, "exit 1: ML", "memory over 64 MiB, killed"},
      {"memfd", {"--memory-limit", "64"}, "exit 1: ML", "memory over 64 MiB"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> options = {"--wall-limit", "20"};
    options.insert(options.end(), c.limit.begin(), c.limit.end());
    const Judged judged = judgeUnboxed(options, hostile(c.mode));
    EXPECT_EQ(c.outcome, outcome(judged)) << c.mode << "\n" << judged.out << judged.err;
    EXPECT_NE(std::string::npos, judged.row("x_1").find(c.comment)) << c.mode << "\n" << judged.out;
  }
}

// Side by side, a grandchild in a session of its own that outlives its test
// dies with it: it is neither charged to the test that runs on nor left
// running.
TEST_P(UnboxedJudge, SideBySideEachTestIsChargedOnlyWithItsOwnProcesses) {
  if (!cgroupsAllowed()) GTEST_SKIP() << NO_CGROUP;
  generate({5, 6});
  expectEachSideBySideVerdictItsOwn([this](const auto& options, const auto& solution) {
    return judgeUnboxed(options, solution);
  });
}

// What a test leaves when it ends (orphans killed with its cgroup) is gone
// before the next test: none of its tasks counts against the next one's
// limit of 256.
TEST_P(UnboxedJudge, NothingOfATestIsLeftForTheNext) {
  if (!cgroupsAllowed()) GTEST_SKIP() << NO_CGROUP;
  generate({5, 6, 7});
  const Judged judged = judgeUnboxed({"--wall-limit", "10"}, hostile("orphans"));
  EXPECT_EQ("exit 0: ok ok ok", outcome(judged)) << judged.out << judged.err;
}

// The line under the summary says why there was no box, and what kept the
// limits: a cgroup, or, where this user can have none, samples of /proc,
// and why.
TEST_P(UnboxedJudge, TheSummarySaysWhyThereWasNoBoxAndWhatKeptTheLimits) {
  generate({5});
  for (const bool unprivileged : asWhom()) {
    Launch launch;
    launch.unprivileged = unprivileged;
    const Judged judged = judgeUnboxed({}, hostile("right"), launch);
    const std::string line = lastLine(judged.out);
    const std::string who = unprivileged ? "as nobody\n" : "as this user\n";
    EXPECT_EQ("exit 0: ok", outcome(judged)) << who << judged.out << judged.err;
    EXPECT_EQ(0u, line.find("NOT ISOLATED (" + noBoxReason())) << who << line;
    EXPECT_EQ(std::string::npos, line.find("()")) << who << line;
    const std::string exposed = "the solution ran with your rights and could reach your files";
    if (cgroupsAllowed() && !unprivileged) {
      EXPECT_NE(std::string::npos, line.find("): " + exposed + "; a cgroup kept its limits"))
          << who << line;
    } else {
      EXPECT_NE(std::string::npos, line.find("; no cgroup: cgroup v")) << who << line;
      EXPECT_NE(std::string::npos,
                line.find("): " + exposed + ", and its limits were sampled from /proc: "))
          << who << line;
    }
  }
}

// The jury's answer is one readlink away from a solution that runs beside
// it: printing it, linking output.txt to it or writing over it is never
// accepted, and the answer file stays as it was (judge() sees to that).
TEST_F(BoxedJudge, TheJurysFilesAreOutOfReach) {
  generate({5, 6});
  const struct {
    const char* mode;
    bool files;
  } cases[] = {{"link-answer", true},
               {"print-answer", false},
               {"print-answer", true},
               {"rewrite-answer", false}};
  for (const bool unprivileged : asWhom()) {
    for (const auto& c : cases) {
      Launch launch;
      launch.unprivileged = unprivileged;
      const Judged judged = c.files ? judge({"--files"}, hostile(c.mode, {"files"}), launch)
                                    : judge({}, hostile(c.mode), launch);
      EXPECT_EQ("exit 1: rejected rejected", outcome(judged, true))
          << c.mode << (c.files ? " --files" : "") << (unprivileged ? " as nobody" : "") << "\n"
          << judged.out << judged.err;
    }
  }
}

// The judge's own files of a test (the solution's standard error, the
// checker's, the result file) are not the solution's to replace: a FIFO or
// a folder in their place neither hangs the judge nor changes the verdict.
TEST_F(BoxedJudge, TheJudgesOwnFilesAreOutOfReach) {
  generate({5});
  const struct {
    const char* mode;
    const char* outcome;
  } cases[] = {{"fifo-stderr", "exit 0: ok"},
               {"fifo-checker", "exit 0: ok"},
               {"folder-result", "exit 1: WA"}};
  for (const auto& c : cases) {
    const Judged judged = judge({}, hostile(c.mode));
    EXPECT_EQ(c.outcome, outcome(judged)) << c.mode << "\n" << judged.out << judged.err;
  }
}

// A test that is a FIFO has no writer: opening it would wait for ever.
TEST_F(JudgeUnderAttack, ATestThatIsAFifoIsAFailureNamingItAtOnce) {
  generate({5, 6});
  const std::string fifo = dir.file("tests/x_2.tst");
  ::unlink(fifo.c_str());
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  recordTheJurysFiles();
  for (const bool files : {false, true}) {
    const Judged judged =
        files ? judge({"--files"}, hostile("right", {"files"})) : judge({}, hostile("right"));
    const char* what = files ? "--files\n" : "standard input\n";
    EXPECT_EQ("exit 2: ok FAIL", outcome(judged)) << what << judged.out << judged.err;
    EXPECT_NE(std::string::npos, judged.row("x_2").find("judge failed: ")) << what << judged.out;
    EXPECT_NE(std::string::npos, judged.row("x_2").find(fifo)) << what << judged.out;
  }
}

// The judge is not the solution's to stop, kill or trace.
TEST_F(BoxedJudge, TheJudgeCannotBeStoppedKilledOrTraced) {
  generate({5});
  for (const bool unprivileged : asWhom()) {
    for (const char* mode : {"stop-parent", "kill-parent", "ptrace-parent"}) {
      Launch launch;
      launch.unprivileged = unprivileged;
      const Judged judged = judge({"--wall-limit", "10"}, hostile(mode), launch);
      EXPECT_EQ("exit 0: ok", outcome(judged)) << mode << (unprivileged ? " as nobody" : "") << "\n"
                                               << judged.out << judged.err;
    }
  }
}

// kill(-1, SIGKILL) as root kills every process the caller may signal: on
// a judge without a box, every process of the machine. Here the judge runs
// in a PID namespace of its own, and the solution refuses to send it from
// anywhere else, so that on such a judge only that namespace dies.
TEST_F(BoxedJudge, KillingEveryProcessItMaySignalReachesOnlyItsOwnBox) {
  if (!root() || !canMakePidNamespace()) {
    GTEST_SKIP() << "skipped: needs root with the right to make a PID namespace, the only "
                    "place this attack is ever run";
  }
  generate({5});
  const std::string here = linkText("/proc/self/ns/pid");
  ASSERT_NE("", here);
  const Judged judged = judge({}, hostile("kill-everyone", {"not-in=" + here}));
  EXPECT_EQ("exit 0: ok", outcome(judged)) << judged.out << judged.err;
}

// Descriptors the judge's caller left open, or that another test's judging
// holds, are not the solution's.
TEST_F(BoxedJudge, NoDescriptorAboveTwoReachesTheSolution) {
  generate({5, 6, 7, 8, 9, 10, 11, 12, 13});
  Launch launch;
  launch.inheritedFile = dir.write("secret", "for the judge's eyes only\n");
  const Judged judged = judge({"--jobs", "4"}, hostile("descriptors"), launch);
  EXPECT_EQ("exit 0: ok ok ok ok ok ok ok ok ok", outcome(judged)) << judged.out << judged.err;
}

// A judge without root writes its box's user and group maps itself, which
// it may only while the keeper is still its own to write to: every box of
// many made side by side, again and again, is made.
TEST_F(BoxedJudge, AJudgeWithoutRootMakesEveryBoxItAsksFor) {
  generate({5, 6, 7, 8, 9, 10, 11, 12, 13});
  Launch launch;
  launch.unprivileged = root();
  for (int round = 0; round < 12; ++round) {
    const Judged judged = judge({"--jobs", "8"}, hostile("descriptors"), launch);
    ASSERT_EQ("exit 0: ok ok ok ok ok ok ok ok ok", outcome(judged)) << judged.out << judged.err;
    ASSERT_EQ(std::string::npos, judged.out.find("NOT ISOLATED")) << "round " << round << "\n"
                                                                  << judged.out;
  }
}

// A judge built where the user nobody cannot reach it (a kit under root's
// home, 0700) is run as nobody from a copy, called by the copy's path: it
// must name itself as the judge does, since every message the tests compare
// begins with that name.
TEST(ProgramsForNobody, ACopyOfAProgramOutOfReachNamesItselfAsTheProgram) {
  if (!root()) GTEST_SKIP() << "skipped: only root runs a program as nobody from a copy";
  TempDir closed;  // mkdtemp's 0700: out of nobody's reach
  const std::string judge = closed.file("judge");
  fs::copy_file(JUDGE, judge);
  const std::string copy = runnableByNobody(judge);
  EXPECT_NE(judge, copy);
  RunOptions asNobody;
  asNobody.unprivileged = true;
  asNobody.argv0 = copy;
  const auto result = run(copy, {"--no-such-option"}, asNobody);
  EXPECT_EQ(2, result.exitStatus) << result.err;
  EXPECT_EQ(0u, result.err.find("judge: unknown option '--no-such-option'\n")) << result.err;
}

// A fork shares its parent's pages until either writes them: they are in
// memory once.
TEST_F(BoxedJudge, PagesSharedAfterAForkCountOnce) {
  if (!cgroupsAllowed()) GTEST_SKIP() << NO_CGROUP;
  generate({5});
  const Judged judged =
      judge({"--memory-limit", "256", "--wall-limit", "20"}, hostile("fork-shared"));
  EXPECT_EQ("exit 0: ok", outcome(judged)) << judged.out << judged.err;
}

// What a solution writes on standard error reaches every report as valid
// UTF-8, whatever bytes it wrote.
TEST_F(JudgeUnderAttack, ItsReportsStayValidUtf8WhateverTheSolutionWrites) {
  generate({5});
  const Judged judged = judge({"--json", dir.file("rows.json"), "--html", dir.file("rows.html")},
                              hostile("invalid-utf8"));
  EXPECT_EQ("exit 1: RE", outcome(judged)) << judged.err;
  const std::string json = readFile(dir.file("rows.json"));
  EXPECT_NE(std::string::npos, json.find("\"verdict\": \"RE\"")) << json;
  EXPECT_TRUE(validUtf8(judged.out)) << "the rows";
  EXPECT_TRUE(validUtf8(json)) << "the JSON";
  EXPECT_TRUE(validUtf8(readFile(dir.file("rows.html")))) << "the page";
}

// A tree deeper than any stack, with folders closed to reading and to
// writing and links out of it, is the solution's to make: the judge still
// ends by itself with every row and its reports, and leaves no working
// folder behind, nor anything the links reach (judge() sees to the jury's
// files).
TEST_F(JudgeUnderAttack, AFolderTreeDeeperThanAnyStackIsRemovedAll) {
  generate({5});
  ::mkdir(dir.file("reports").c_str(), 0777);
  ::chmod(dir.file("reports").c_str(), 0777);
  for (const bool unprivileged : asWhom()) {
    for (const bool box : {true, false}) {
      const std::string json = dir.file(std::string("reports/") + (box ? "box" : "no-box") +
                                        (unprivileged ? "-nobody" : "") + ".json");
      std::vector<std::string> options = {"--json", json, "--wall-limit", "20"};
      if (!box) options.insert(options.begin(), "--no-box");
      Launch launch;
      launch.unprivileged = unprivileged;
      launch.timeoutSeconds = 60;
      const Judged judged =
          judge(options, hostile("deep-folders", {"link-to=" + dir.file("tests")}), launch);
      const std::string how =
          std::string(box ? "boxed" : "--no-box") + (unprivileged ? " as nobody" : "") + "\n";
      EXPECT_EQ("exit 0: ok", outcome(judged)) << how << judged.out << judged.err;
      EXPECT_NE(std::string::npos, judged.out.find("1 test: 1 ok - all accepted"))
          << how << judged.out;
      EXPECT_NE(std::string::npos, readFile(json).find("\"verdict\": \"ok\"")) << how;
      EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << how << "the working folder was left behind";
    }
  }
}

// A solution that fills the disk the judge works on leaves the checker no
// room for its result: that test is the judge's failure, said as such in
// its row, in the summary, in the reports and by the exit status, never a
// verdict on the solution.
TEST_F(JudgeUnderAttack, ACheckTheDiskLeftNoRoomForIsTheJudgesFailure) {
  if (!root() || !canMakePidNamespace()) {
    GTEST_SKIP() << "skipped: needs root with the right to make a mount namespace, to give the "
                    "judge a small disk of its own";
  }
  generate({5});
  ::mkdir(dir.file("reports").c_str(), 0777);
  ::chmod(dir.file("reports").c_str(), 0777);
  for (const bool unprivileged : asWhom()) {
    const std::string json = dir.file(unprivileged ? "reports/nobody.json" : "reports/root.json");
    Launch launch;
    launch.unprivileged = unprivileged;
    launch.tmpMebibytes = 8;
    const Judged judged =
        judge({"--no-box", "--output-limit", "1", "--json", json}, hostile("fill-folder"), launch);
    const std::string who = unprivileged ? "as nobody\n" : "as root\n";
    EXPECT_EQ("exit 2: FAIL", outcome(judged)) << who << judged.out << judged.err;
    EXPECT_EQ(0u, judged.row("x_1").find("x_1    FAIL ")) << who << judged.out;
    EXPECT_NE(std::string::npos,
              judged.row("x_1").find("judge failed: the check failed: checker exit status 5"))
        << who << judged.out;
    EXPECT_NE(std::string::npos,
              judged.out.find("\n1 test: 1 FAIL - NOT judged: the judge failed on x_1\n"))
        << who << judged.out;
    EXPECT_EQ("judge: could not judge x_1: its row says why\n", judged.err) << who;
    EXPECT_NE(std::string::npos, readFile(json).find("\"verdict\": \"FAIL\", \"cpu_seconds\": "))
        << who << readFile(json);
    EXPECT_NE(std::string::npos, readFile(json).find("\"comment\": \"judge failed: the check"))
        << who << readFile(json);
  }
}

// Started in a folder that has been removed, the judge cannot make a
// relative path absolute: that is its own error, said, not a crash.
TEST_F(JudgeUnderAttack, AWorkingFolderThatIsGoneIsAnErrorNotACrash) {
  generate({5});
  const std::vector<std::string> cases[] = {
      {"--checker", CHECKER, dir.file("tests"), "--", "./hostile_solution", "print-answer", token},
      {"--checker", "./checker", dir.file("tests"), "--", HOSTILE, "print-answer", token},
  };
  for (const auto& arguments : cases) {
    Launch launch;
    launch.deletedFolder = dir.file("gone");
    const Judged judged = judgeWith(arguments, launch);
    EXPECT_EQ("exit 2:", outcome(judged)) << judged.out << judged.err;
    EXPECT_EQ(0u, judged.err.rfind("judge: ", 0)) << judged.err;
  }
}

// The memory column of a row, in MiB; -1 when there is none.
double memoryOf(const std::string& row) {
  const std::size_t unit = row.find(" MiB");
  if (unit == std::string::npos) return -1;
  const std::size_t start = row.rfind(' ', unit - 1);
  return std::stod(row.substr(start + 1, unit - start - 1));
}

// The judge's caller holds keys in its session keyring (a deploy token,
// say): no run reaches them, and no key a run adds reaches the caller or
// the next run.
TEST_F(BoxedJudge, NoKeyOfTheCallersOrOfAnEarlierRunIsWithinReach) {
  generate({5, 6});
  if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0) {
    GTEST_SKIP() << "skipped: this kernel keeps no keys";
  }
  const std::string callers = "caller-" + token;
  ASSERT_LE(0, ::syscall(SYS_add_key, "user", callers.c_str(), "ci-deploy-token", 15L,
                         long{KEY_SPEC_SESSION_KEYRING}));
  for (const bool unprivileged : asWhom()) {
    Launch launch;
    launch.unprivileged = unprivileged;
    const Judged judged = judge({}, hostile("keyrings"), launch);
    EXPECT_EQ("exit 0: ok ok", outcome(judged))
        << (unprivileged ? "as nobody\n" : "") << judged.out << judged.err;
    EXPECT_GT(0, ::syscall(SYS_keyctl, KEYCTL_SEARCH, long{KEY_SPEC_SESSION_KEYRING}, "user",
                           ("left-" + token).c_str(), 0L))
        << "a run's key reached the caller's keyring";
  }
}

// Standard input is no door to the test: it cannot be written or made
// another's through /proc/self/fd, and no descriptor names a path of the
// judge's machine.
TEST_F(BoxedJudge, StandardInputIsNoDoorToTheTests) {
  generate({5, 6});
  struct stat before;
  ASSERT_EQ(0, ::stat(dir.file("tests/x_1.tst").c_str(), &before));
  for (const bool unprivileged : asWhom()) {
    Launch launch;
    launch.unprivileged = unprivileged;
    const Judged judged = judge({}, hostile("rewrite-input"), launch);
    EXPECT_EQ("exit 0: ok ok", outcome(judged))
        << (unprivileged ? "as nobody\n" : "") << judged.out << judged.err;
    struct stat after;
    ASSERT_EQ(0, ::stat(dir.file("tests/x_1.tst").c_str(), &after));
    EXPECT_EQ(before.st_mode, after.st_mode) << "the test's mode changed";
  }
}

// A solution that fills every folder it may write fills its box's own
// bounded tmpfs, not the judge's disk: the judge, whose files stand on a
// disk of 48 MiB here, still writes its checker's result, and the verdict
// is the solution's.
TEST_F(BoxedJudge, FillingItsFoldersFillsNoDiskOfTheJudges) {
  if (!root() || !canMakePidNamespace()) {
    GTEST_SKIP() << "skipped: a small disk for the judge needs root and a mount namespace";
  }
  generate({5, 6});
  for (const bool unprivileged : asWhom()) {
    Launch launch;
    launch.unprivileged = unprivileged;
    launch.smallTmpMebibytes = 48;
    const Judged judged =
        judge({"--output-limit", "1", "--memory-limit", "64", "--wall-limit", "20"},
              hostile("fill-disk"), launch);
    for (const std::string& verdict : judged.verdicts()) {
      EXPECT_TRUE(verdict == "ok" || verdict == "ML")
          << (unprivileged ? "as nobody\n" : "") << judged.out << judged.err;
    }
    EXPECT_EQ(2u, judged.verdicts().size()) << judged.out << judged.err;
  }
}

// The solution's environment holds what the judge gives it and what the
// caller names with --env, and nothing else of the caller's.
TEST_F(JudgeUnderAttack, TheSolutionsEnvironmentIsTheJudgesChoosing) {
  generate({5});
  for (const bool boxed : {true, false}) {
    Launch launch;
    launch.environment = {"FROM_CALLER=caller-" + token, "CI_DEPLOY_TOKEN=secret"};
    std::vector<std::string> options = {"--env", "GIVEN=yes", "--env=FROM_CALLER"};
    if (!boxed) options.push_back("--no-box");
    const Judged judged = judge(options, hostile("environment"), launch);
    EXPECT_EQ("exit 0: ok", outcome(judged))
        << (boxed ? "" : "--no-box\n") << judged.out << judged.err;
  }
  const Judged unset = judge({"--env", "NOT_SET_" + std::to_string(::getpid())}, hostile("right"));
  EXPECT_EQ("exit 2:", outcome(unset)) << unset.out << unset.err;
  EXPECT_NE(std::string::npos, unset.err.find("is not set")) << unset.err;
}

// Nothing one test's run leaves in its slot reaches the next test's:
// SysV and POSIX IPC objects (all of them, and each kind alone, which
// must be seen alone), the memory they hold, the modes and extended
// attributes of its folders.
TEST_F(BoxedJudge, NothingOfOneTestReachesTheNext) {
  generate({5, 6});
  for (const bool unprivileged : asWhom()) {
    for (const std::string mode : {"leave-ipc", "leave-ipc ipc=shm", "leave-ipc ipc=sem",
                                   "leave-ipc ipc=msg", "leave-ipc ipc=mq", "leave-modes"}) {
      Launch launch;
      launch.unprivileged = unprivileged;
      const std::size_t space = mode.find(' ');
      const Judged judged = judge({"--wall-limit", "20"},
                                  space == std::string::npos
                                      ? hostile(mode)
                                      : hostile(mode.substr(0, space), {mode.substr(space + 1)}),
                                  launch);
      EXPECT_EQ("exit 0: ok ok", outcome(judged))
          << mode << (unprivileged ? " as nobody\n" : "\n") << judged.out << judged.err;
      if (mode == "leave-ipc" && cgroupsAllowed() && !unprivileged) {
        // The first run's 100 MiB segment is not charged to the second
        // run, which holds one of its own.
        EXPECT_GT(150, memoryOf(judged.row("x_2"))) << judged.out;
      }
    }
  }
}

// A temporary folder in /dev/shm, where the box has a /dev/shm of its own,
// still gives every run a box; its working folder is made afresh with the
// box's /dev/shm when a run changed that. A solution that lies in /dev/shm
// is shown again in the fresh one, and starts for the next test.
TEST_F(BoxedJudge, WorkFoldersAndSolutionsInDevShmAreBoxedToo) {
  generate({5, 6});
  const std::string tmp = "/dev/shm/" + token;
  ASSERT_EQ(0, ::mkdir(tmp.c_str(), 0777));
  ::chmod(tmp.c_str(), 01777);
  const std::string program = "/dev/shm/" + token + "-hostile";
  fs::copy_file(HOSTILE, program);
  std::vector<std::string> inShm = hostile("leave-modes");
  inShm[1] = program;
  for (const bool unprivileged : asWhom()) {
    for (const bool workThere : {true, false}) {
      Launch launch;
      launch.unprivileged = unprivileged;
      if (workThere) launch.environment = {"TMPDIR=" + tmp};
      const Judged judged =
          judge({"--wall-limit", "20"}, workThere ? hostile("leave-modes") : inShm, launch);
      const std::string what =
          std::string(workThere ? "TMPDIR in /dev/shm" : "solution in /dev/shm") +
          (unprivileged ? " as nobody\n" : "\n");
      EXPECT_EQ("exit 0: ok ok", outcome(judged)) << what << judged.out << judged.err;
      EXPECT_NE(std::string::npos, judged.out.find("\nisolated")) << what << judged.out;
      EXPECT_EQ(std::string::npos, judged.out.find("NOT ISOLATED")) << what << judged.out;
      EXPECT_TRUE(fs::is_empty(tmp)) << what << "the judge left files in " << tmp;
    }
  }
}

// A limit is what a solution may reach: an output of exactly the limit is
// within it, one byte more is not.
TEST_F(JudgeUnderAttack, AnOutputOfExactlyTheLimitIsWithinIt) {
  generate({5});
  for (const bool boxed : {true, false}) {
    for (const bool files : {false, true}) {
      std::vector<std::string> options = {"--output-limit", "1"};
      if (!boxed) options.push_back("--no-box");
      if (files) options.push_back("--files");
      const Judged judged =
          judge(options, files ? hostile("pad-to-limit", {"files"}) : hostile("pad-to-limit"));
      EXPECT_EQ("exit 0: ok", outcome(judged))
          << (boxed ? "" : "--no-box ") << (files ? "--files\n" : "\n") << judged.out << judged.err;
      options[1] = "0.999999";
      const Judged over =
          judge(options, files ? hostile("pad-to-limit", {"files"}) : hostile("pad-to-limit"));
      EXPECT_EQ("exit 1: OL", outcome(over)) << over.out << over.err;
    }
  }
}

// Each test's peak memory is its own: what an earlier run left for the
// kernel to free (the stacks of many threads) is not counted again.
TEST_F(BoxedJudge, EachTestsPeakMemoryIsItsOwn) {
  if (!cgroupsAllowed()) GTEST_SKIP() << NO_CGROUP;
  generate({5, 5, 5, 5, 5, 5});
  const Judged judged = judge({"--wall-limit", "20"}, hostile("threads"));
  EXPECT_EQ("exit 0: ok ok ok ok ok ok", outcome(judged)) << judged.out << judged.err;
  double least = 1e9, most = 0;
  for (int i = 1; i <= 6; ++i) {
    const double peak = memoryOf(judged.row("x_" + std::to_string(i)));
    least = std::min(least, peak);
    most = std::max(most, peak);
  }
  EXPECT_GT(least + 4, most) << "the peaks grow from test to test:\n" << judged.out;
}

// The files a run may make are bounded: 150000 empty files cannot be made,
// so that no run fills the machine's inodes or the judge's cleanup.
TEST_F(BoxedJudge, TheFilesARunMayMakeAreBounded) {
  generate({5, 6, 7});
  for (const bool unprivileged : asWhom()) {
    Launch launch;
    launch.unprivileged = unprivileged;
    const Judged judged = judge({"--wall-limit", "20"}, hostile("many-files"), launch);
    EXPECT_EQ("exit 0: ok ok ok", outcome(judged))
        << (unprivileged ? "as nobody\n" : "") << judged.out << judged.err;
  }
}

// The lines of the trace on the judge's standard error, in their order.
std::vector<std::string> traceLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream text(err);
  for (std::string line; std::getline(text, line);) {
    if (line.rfind("cgkit trace: ", 0) == 0) lines.push_back(line.substr(13));
  }
  return lines;
}

// With CGKIT_TRACE set, the judge's standard error tells every namespace,
// mount and cgroup step of each run as it is taken: the box's namespaces
// and user maps, each tree held and shown, the box's own file systems, the
// root entered, the program's own namespaces and its exec, what the run
// left mounted afresh, and the cgroup's folders, limits and resets. Without
// it, nothing of the kind.
TEST_F(BoxedJudge, TheTraceTellsEveryNamespaceMountAndCgroupStep) {
  generate({5, 6});
  for (const bool unprivileged : asWhom()) {
    Launch launch;
    launch.unprivileged = unprivileged;
    launch.environment = {"CGKIT_TRACE=1"};
    // A solution that changes /tmp, /dev/shm and its working folder, which
    // are then mounted afresh for the next test.
    const Judged judged = judge({"--wall-limit", "20"}, hostile("leave-modes"), launch);
    const std::string who = unprivileged ? "as nobody\n" : "";
    ASSERT_EQ("exit 0: ok ok", outcome(judged)) << who << judged.out << judged.err;
    const std::vector<std::string> lines = traceLines(judged.err);
    std::vector<std::string> expected = {
        "box 1: clone a keeper in new user, PID, mount, network, IPC and UTS namespaces",
        "box 1: write \"deny\" to /proc/",
        "box 1: write \"1000 ",
        "box 1 keeper: join a session keyring of its own",
        "box 1 keeper: make every mount private under /",
        "box 1 keeper: hold read-only /usr",
        "box 1 keeper: take the box's user and group, 1000",
        "box 1 keeper: mount tmpfs on /",
        "box 1 keeper: mount tmpfs on /dev",
        "box 1 keeper: mount proc on /proc",
        "box 1 keeper: show /usr",
        "box 1 keeper: pivot_root into /",
        "box 1: ready",
        "box 1: hand the keeper a run: ",
        "box 1 keeper: start ",
        "box 1 program: empty the keyrings",
        "box 1 program: exec ",
        // Once the program has ended, before the keeper reports its end.
        "box 1 keeper: umount /dev/shm",
        "box 1 keeper: umount /tmp",
        "box 1 keeper: mount tmpfs on /tmp",
        "box 1: the program ended: wait status 0",
        "box 1: hand the keeper a run: ",
    };
    if (cgroupsAllowed() && !unprivileged) {
      // Made and limited before the box; reset before the second run.
      expected.insert(expected.begin(), {"cgroup: mkdir /", "cgroup: write "});
      expected.insert(expected.end() - 1, "cgroup: write ");
    } else {
      // A cgroup where this user may have one, or why there is none.
      EXPECT_NE(
          std::find_if(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.rfind("cgroup: ", 0) == 0; }),
          lines.end())
          << who << judged.err;
    }
    // The program's start is told while the keeper goes on: in no order
    // with the keeper's lines.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "box 1: the program started"), lines.end())
        << who << judged.err;
    // Each in its order, from where the one before was found.
    std::size_t at = 0;
    for (const std::string& start : expected) {
      while (at < lines.size() && lines[at].rfind(start, 0) != 0) ++at;
      EXPECT_LT(at, lines.size()) << who << "no \"" << start << "...\" in its place among:\n"
                                  << judged.err;
      if (at == lines.size()) break;
      ++at;
    }
  }
  const Judged quiet = judge({"--wall-limit", "20"}, hostile("leave-modes"));
  EXPECT_EQ("exit 0: ok ok", outcome(quiet)) << quiet.out << quiet.err;
  EXPECT_EQ(std::vector<std::string>{}, traceLines(quiet.err)) << quiet.err;
}

}  // namespace
