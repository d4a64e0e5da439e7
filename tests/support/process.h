// Running the kit's real programs from tests: a fresh temporary folder for
// fixture files, and child processes with their exit status, standard output
// and standard error captured, or run under a pseudo-terminal, as this user
// or as nobody; and what /proc shows of a process.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file of these bytes under the folder and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;
  bool exists(const std::string& name) const;
  // The bytes of a file under the folder; the test fails when it is missing.
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

struct RunResult {
  int exitStatus = -1;  // -1 when the process was killed by a signal
  int signal = 0;
  std::string out;  // standard output
  std::string err;  // standard error
};

struct RunOptions {
  std::string workingDirectory;           // empty: the test's own
  std::string standardInput;              // bytes fed to the child; it then sees the end
  std::string standardInputFile;          // standard input is this file instead
  std::string argv0;                      // the path the child is told it was started by
  std::string standardOutputFile;         // standard output goes to this file instead
  bool standardOutputClosedPipe = false;  // a pipe whose reading end is closed
  bool standardErrorClosedPipe = false;   // likewise for standard error
  std::vector<int> closedDescriptors;     // of 0, 1 and 2: closed before the program starts
  std::vector<int> ignoredSignals;        // the program starts with these ignored
  long long fileSizeLimit = -1;           // RLIMIT_FSIZE in bytes; -1: as inherited
  long long openFileLimit = -1;           // RLIMIT_NOFILE; -1: as inherited
  bool unprivileged = false;              // when run as root, drop to user nobody first
};

RunResult run(const std::string& program, const std::vector<std::string>& arguments,
              const RunOptions& options = {});

// The unprivileged user tests drop to when they run as root.
constexpr uid_t NOBODY = 65534;

// In a child, as root: becomes the user nobody, without root's supplementary
// groups, which would still open what is closed to nobody. False when a step
// is refused.
bool becomeNobody();

// Whether the step, run in a child of this process, succeeds: a question
// for the kernel (may this user do that?) whose asking must leave this
// process as it was.
bool childSucceeds(const std::function<bool()>& step);

// The program, or a copy of it that the user nobody can run: a build under
// a folder closed to others (root's home, 0700 on Debian) is out of that
// user's reach. A copy keeps the program's file name, so that it names
// itself as the program does. The copies live in one folder made for them,
// removed when the test program ends. run() takes it by itself for an
// unprivileged run.
std::string runnableByNobody(const std::string& program);

struct TerminalRun {
  int exitStatus = -1;
  std::string screen;  // every byte the program sent to the terminal
};

// Runs the program with a pseudo-terminal as its standard input, output and
// error (80 columns, no output post-processing), types input at it, and
// reads until it exits. The program's environment is the test's without
// NO_COLOR, whatever the user running the tests has set, plus the
// NAME=value entries given.
TerminalRun runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingDirectory, const std::string& input = "",
                          const std::vector<std::string>& environment = {});

// A child run step by step: the test writes its standard input and reads its
// standard output while it runs, as an operator at a keyboard would.
class InteractiveProcess {
 public:
  InteractiveProcess(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options);
  ~InteractiveProcess();
  // Reads standard output until it ends with text (true) or the child has
  // closed it or the time has run out (false).
  bool readUntil(const std::string& text, int timeoutMilliseconds = 10000);
  void write(const std::string& bytes);
  void closeInput();
  void signal(int number);
  // Waits for the end, reading the rest of standard output.
  RunResult wait();
  const std::string& output() const { return out_; }

 private:
  int pid_ = -1;
  int in_ = -1;
  int outFd_ = -1;
  std::string out_;
};

// Reads a whole file; empty when missing.
std::string readFile(const std::string& path);

// The text of a symbolic link; empty when the path is none.
std::string linkText(const std::string& path);

// The state letter /proc shows for a process (R, S, Z, ...); none when no
// such process is there.
std::optional<char> processState(const std::string& pid);

}  // namespace testing_support
