/*
 * Starts programs as child processes and brings back their output and how they ended. run() and
 * InteractiveProcess make pipes and fork; the child puts the pipes on its standard descriptors,
 * then startChild() applies the options and executes the program, while the parent reads to the
 * end of the output before it waits for the child. runOnTerminal() does its own set-up over a
 * pseudo-terminal. A child whose set-up fails leaves with 126 or 127, which the test sees as an
 * exit status. Both pipe runners leave SIGPIPE ignored in the test process, so startChild() has to
 * restore its default.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "sandbox/proc_stat.h"

namespace testing_support {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kit-test-XXXXXX";
  // mkdtemp replaces the X's inside pattern itself, so the string holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make files read-only; make them removable again.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // A folder gets its owner's rights back here before the iterator steps into it.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  const std::string full = file(name);
  // The temporary stream is flushed and closed at the end of this statement, so a child can read
  // the file once the path is returned.
  std::ofstream(full, std::ios::binary) << bytes;
  return full;
}

bool TempDir::exists(const std::string& name) const {
  struct stat info;
  // lstat does not follow links, so a symbolic link to nothing still counts as existing.
  return ::lstat(file(name).c_str(), &info) == 0;
}

std::string TempDir::read(const std::string& name) const {
  EXPECT_TRUE(exists(name)) << name << " is missing";
  return readFile(file(name));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string linkText(const std::string& path) {
  char target[4096];
  // readlink adds no terminating zero, so the length has to come from n; it is -1 when the path is
  // no link.
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::optional<char> processState(const std::string& pid) {
  const auto stat = sandbox::parseProcessStat(readFile("/proc/" + pid + "/stat"));
  if (!stat) return std::nullopt;
  return stat->state;
}

bool becomeNobody() {
  // The user goes last: once it has changed, the process has no right left to change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0;
}

bool childSucceeds(const std::function<bool()>& step) {
  const pid_t child = ::fork();
  // _exit skips the static destructors; with a plain exit the child would run ~CopiesFolder() and
  // delete the copies the parent still uses.
  if (child == 0) ::_exit(step() ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

namespace {

// The pointers borrow from argv0 and arguments, so both must stay alive and unchanged until the
// exec. The null pointer at the end is what execv stops at.
std::vector<char*> makeArgv(const std::string& argv0, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(argv0.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// An exit with 3 gives exitStatus 3 and leaves signal as the caller set it; a death by SIGKILL
// gives -1 and 9.
void decodeStatus(int status, int& exitStatus, int& signal) {
  if (WIFEXITED(status)) {
    exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exitStatus = -1;
    signal = WTERMSIG(status);
  }
}

// In the child: a pipe whose reading end is already closed, on fd.
void closedPipeOn(int fd) {
  int closed[2];
  if (::pipe(closed) != 0) ::_exit(127);
  ::close(closed[0]);
  ::dup2(closed[1], fd);
  ::close(closed[1]);
}

// In the child: standard output as the options want it.
void setUpStandardOutput(const RunOptions& options, int pipeEnd) {
  // With a file or a closed pipe here, nothing holds the writing end of the parent's pipe after
  // the set-up, so the parent reads an immediate end and its captured output is empty.
  if (!options.standardOutputFile.empty()) {
    // Opened before startChild() changes folder or user: a relative path counts from the test's
    // own folder, with the test's own rights.
    const int fd = ::open(options.standardOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(fd, 1);
    ::close(fd);
  } else if (options.standardOutputClosedPipe) {
    closedPipeOn(1);
  } else {
    ::dup2(pipeEnd, 1);
  }
}

void limit(int resource, long long value) {
  if (value < 0) return;
  // Soft and hard limit are set together, so an unprivileged program cannot raise the limit again.
  // A value of 0 is a real limit; negative ones have returned above.
  const rlimit bound{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  if (::setrlimit(resource, &bound) != 0) ::_exit(127);
}

// In the child: the last steps before the program runs.
[[noreturn]] void startChild(const std::string& program, std::vector<char*>& argv,
                             const RunOptions& options) {
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGQUIT, SIG_DFL);
  if (!options.standardInputFile.empty()) {
    const int fd = ::open(options.standardInputFile.c_str(), O_RDONLY);
    if (fd < 0 || ::dup2(fd, 0) < 0) ::_exit(127);
    ::close(fd);
  }
  if (options.standardErrorClosedPipe) closedPipeOn(2);
  // Comes after the redirections, since a dup2 or open later on could fill the closed number
  // again.
  for (int fd : options.closedDescriptors) ::close(fd);
  // Comes after the defaults above, so a signal named in both places ends up ignored; an ignored
  // signal stays ignored across exec.
  for (int signal : options.ignoredSignals) ::signal(signal, SIG_IGN);
  // The limits follow the set-up that opens files, which a low RLIMIT_NOFILE would make fail, and
  // precede the change of user, since raising a hard limit takes privilege.
  limit(RLIMIT_FSIZE, options.fileSizeLimit);
  limit(RLIMIT_NOFILE, options.openFileLimit);
  // Done while still root, so a folder closed to nobody can be entered. A relative program path is
  // looked up from this new folder.
  if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) {
    ::_exit(127);
  }
  if (options.unprivileged && ::geteuid() == 0 && !becomeNobody()) ::_exit(126);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Whether the user nobody may execute the file, asked of the kernel by a
// child that has become that user.
bool nobodyCanRun(const std::string& program) {
  // access() judges by the real user, not the effective one; setuid() called by root changes both,
  // so the answer is the one nobody would get.
  return childSucceeds([&] { return becomeNobody() && ::access(program.c_str(), X_OK) == 0; });
}

// The folder of the copies, open to everyone, and gone with the process.
class CopiesFolder {
 public:
  const std::string& path() {
    if (path_.empty()) {
      std::string pattern = "/tmp/kit-test-programs-XXXXXX";
      // mkdtemp makes the folder 0700, which would keep nobody out.
      if (!::mkdtemp(pattern.data()) || ::chmod(pattern.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make a folder for programs nobody can run");
      path_ = pattern;
    }
    return path_;
  }
  ~CopiesFolder() {
    std::error_code ignored;
    // Runs at the normal end of the test program; an empty path means no copy was ever needed.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

}  // namespace

std::string runnableByNobody(const std::string& program) {
  if (::geteuid() != 0) return program;
  // Once a program: a copy may still be running (a box's keeper is a clone
  // of the judge's), and could not be written over.
  static std::map<std::string, std::string> runnable;
  if (const auto known = runnable.find(program); known != runnable.end()) return known->second;
  std::string copy = program;
  if (!nobodyCanRun(program)) {
    static CopiesFolder folder;
    // Under its own name, in a folder of its own: a program names itself
    // in its messages as it was called, and the judge knows a checker's
    // protocol by its name.
    const std::string own = folder.path() + "/" + std::to_string(runnable.size());
    // With one program already in the map, /build/judge becomes 1/judge under the shared folder.
    copy = own + "/" + std::filesystem::path(program).filename().string();
    std::error_code error;
    // The umask can take bits away from mkdir's mode, as 077 turns 0755 into 0700; chmod is not
    // subject to it.
    if (::mkdir(own.c_str(), 0755) != 0 || ::chmod(own.c_str(), 0755) != 0)
      throw std::runtime_error("cannot make a folder for " + program + " that nobody can reach");
    std::filesystem::copy_file(program, copy, error);
    if (error || ::chmod(copy.c_str(), 0755) != 0)
      throw std::runtime_error("cannot copy " + program +
                               " where nobody can run it: " + error.message());
  }
  // Recorded after the copy has succeeded, so a failed one is not handed out later. A program
  // nobody can already run maps to itself.
  runnable[program] = copy;
  return copy;
}

RunResult run(const std::string& given, const std::vector<std::string>& arguments,
              const RunOptions& options) {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) throw std::runtime_error("pipe failed");
  const std::string argv0 = options.argv0.empty() ? given : options.argv0;
  // Done before the fork, so the map and the copies belong to the test process and serve later
  // runs. argv0 keeps the path given, not the copy's.
  const std::string program = options.unprivileged ? runnableByNobody(given) : given;
  auto argv = makeArgv(argv0, arguments);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    setUpStandardOutput(options, out[1]);
    ::dup2(err[1], 2);
    // The child must drop in[1] as well: while it held a writing end of its own standard input, it
    // would never see the end of it.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    startChild(program, argv, options);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // A child that stops reading early must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  RunResult result;
  std::size_t fed = 0;
  int inFd = in[1];
  if (options.standardInput.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  // Goes on until both outputs have ended, so a descendant of the child that keeps one open keeps
  // the loop waiting. Input not yet taken does not.
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err[0], POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        const ssize_t w =
            ::write(inFd, options.standardInput.data() + fed, options.standardInput.size() - fed);
        if (w > 0) fed += static_cast<std::size_t>(w);
        // A failed write means the child has stopped reading; that ends the feeding but is no test
        // failure.
        if (w < 0 || fed == options.standardInput.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      char buffer[65536];
      const ssize_t r = ::read(fds[i].fd, buffer, sizeof buffer);
      if (r <= 0) {
        if (fds[i].fd == out[0]) outOpen = false;
        if (fds[i].fd == err[0]) errOpen = false;
        continue;
      }
      (fds[i].fd == out[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
    }
  }
  // Closed before waitpid, so a child that has closed its outputs but still reads input sees the
  // end and can exit.
  if (inFd >= 0) ::close(inFd);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  decodeStatus(status, result.exitStatus, result.signal);
  return result;
}

InteractiveProcess::InteractiveProcess(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const RunOptions& options) {
  int in[2], out[2];
  if (::pipe(in) || ::pipe(out)) throw std::runtime_error("pipe failed");
  const std::string argv0 = options.argv0.empty() ? program : options.argv0;
  auto argv = makeArgv(argv0, arguments);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    setUpStandardOutput(options, out[1]);
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    startChild(program, argv, options);
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::close(in[0]);
  ::close(out[1]);
  in_ = in[1];
  outFd_ = out[0];
}

InteractiveProcess::~InteractiveProcess() {
  // wait() sets pid_ to -1, so a child already waited for is left alone. Otherwise the kill must
  // come first, because wait() reads until the output ends.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait();
  }
}

bool InteractiveProcess::readUntil(const std::string& text, int timeoutMilliseconds) {
  // Compares the tail of all output so far: for "Size: " and ": " it looks from position 4. The
  // size test keeps that subtraction from wrapping below zero.
  const auto ends = [&] {
    return out_.size() >= text.size() &&
           out_.compare(out_.size() - text.size(), text.size(), text) == 0;
  };
  // Tested before reading, so output that already ends with text returns true at once. The timeout
  // starts anew for each poll.
  while (!ends()) {
    pollfd fd{outFd_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, timeoutMilliseconds);
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(outFd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    out_.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

void InteractiveProcess::write(const std::string& bytes) {
  if (in_ >= 0 && ::write(in_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ADD_FAILURE() << "could not write the child's standard input";
  }
}

void InteractiveProcess::closeInput() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

void InteractiveProcess::signal(int number) {
  ::kill(pid_, number);
}

// The order matters: closing the input lets a child that reads to its end finish, and draining the
// output frees one blocked on a full pipe; waiting before either could hang. This gives up the
// descriptors and pid_, so it is the last step of a run.
RunResult InteractiveProcess::wait() {
  RunResult result;
  closeInput();
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(outFd_, buffer, sizeof buffer)) > 0)
    out_.append(buffer, static_cast<std::size_t>(n));
  ::close(outFd_);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  decodeStatus(status, result.exitStatus, result.signal);
  // Holds the output from the start, including what readUntil() took.
  result.out = out_;
  return result;
}

TerminalRun runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingDirectory, const std::string& input,
                          const std::vector<std::string>& environment) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  auto argv = makeArgv(program, arguments);
  std::vector<char*> envp;
  for (char** entry = environ; *entry; ++entry) {
    // The 9 characters include the equals sign, so NO_COLOR=1 is dropped while NO_COLORS=1 stays.
    if (std::strncmp(*entry, "NO_COLOR=", 9) != 0) envp.push_back(*entry);
  }
  // Added after the filter, so a test can still pass NO_COLOR itself.
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty failed");
  if (child == 0) {
    termios modes;
    if (::tcgetattr(1, &modes) == 0) {
      modes.c_oflag &= static_cast<tcflag_t>(~OPOST);  // the bytes exactly as sent
      ::tcsetattr(1, TCSANOW, &modes);
    }
    if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (!input.empty() && ::write(master, input.data(), input.size()) < 0) {
    ADD_FAILURE() << "could not type at the terminal";
  }
  TerminalRun result;
  char buffer[4096];
  for (;;) {
    const ssize_t r = ::read(master, buffer, sizeof buffer);
    if (r > 0) {
      result.screen.append(buffer, static_cast<std::size_t>(r));
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    break;  // EIO once the child has gone and the terminal is closed
  }
  ::close(master);
  int status = 0;
  ::waitpid(child, &status, 0);
  // TerminalRun has no field for the signal; a killed program shows as exitStatus -1.
  int signal = 0;
  decodeStatus(status, result.exitStatus, signal);
  return result;
}

}  // namespace testing_support
