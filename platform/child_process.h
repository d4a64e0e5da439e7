// Running another program under limits, as a judge runs a solution.
//
// The program and everything it starts are one tree, and nothing it starts
// can leave it. A boxed run (ChildCommand::boxed) is a box of its own where
// the machine allows one (sandbox/box.h): new namespaces, the system
// read-only, no file of the caller's but those it is shown, an unprivileged
// user, and a cgroup whose CPU, memory and process count the kernel keeps.
// A run without a box (not asked for, or none to be had) of a program that
// is not trusted is kept by a cgroup of its own all the same, where the
// machine gives one: its CPU, memory and processes as in a box, but with
// the caller's rights. Where it gives no cgroup, CPU time and memory are
// sampled from every live process of the tree (the runner is a child
// subreaper, so not even setsid leaves it). ChildOutcome says how the run
// was kept. The output limit is the kernel's file-size limit on
// every file the tree writes: an output of exactly the limit is within it.
// When the run ends, every process left of the
// tree is killed and reaped. A verdict on the program is one thing, a
// failure of the runner itself another: the runner never turns its own
// failure into a status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ChildLimits {
  double cpuSeconds = 0;          // of the whole tree; 0: none
  double wallSeconds = 0;         // 0: none
  std::uint64_t memoryBytes = 0;  // peak resident memory of the tree; 0: none
  std::uint64_t outputBytes = 0;  // largest file the tree may write; 0: none
  std::uint64_t processes = 0;    // tasks (threads too) the tree may hold at once; 0: none
};

struct ChildCommand {
  std::string program;  // a path, or a name looked up on PATH
  std::vector<std::string> arguments;
  std::string workingDirectory;  // empty: the caller's
  std::string standardInput;     // a file; empty: /dev/null
  std::string standardOutput;    // a file, created; empty: /dev/null
  std::string standardError;     // a file, created; empty: /dev/null
  // The program's whole environment, NAME=VALUE each; none: this process's.
  std::optional<std::vector<std::string>> environment;
  // Files copied into the working folder before the run (the name there,
  // then the file copied), and out of it after the run (the name there,
  // then the file written, at most the output limit and one byte more: a
  // file over the limit passes it). A taken file that is not a regular file
  // there (a link, a FIFO) is taken as none, and its copy is left empty.
  std::vector<std::pair<std::string, std::string>> placedFiles;
  std::vector<std::pair<std::string, std::string>> takenFiles;
  ChildLimits limits;
  // In a box of its own, where the machine allows: the working directory is
  // then the box's one writable folder, and readOnlyPaths are shown besides
  // the program and the system's own folders. A thread's runs reuse its box
  // while program, arguments, folder, files, environment and limits stay
  // the same. The program's standard streams are then copies of the
  // runner's own (a sealed copy of the input, outputs copied out after the
  // run), so that no file of the caller's is open in the box.
  bool boxed = false;
  // Boxed: the working folder is a tmpfs of the box's own at that path,
  // fresh for every run and bounded in bytes and files, and the caller's
  // folder there is not used. Otherwise the caller's folder is shown, and
  // its contents are the caller's to clear between runs; it is that folder
  // too when the run is unboxed.
  bool scratchWorkingDirectory = false;
  std::vector<std::string> readOnlyPaths;
  // A program of the caller's own (the checker), which starts nothing that
  // could leave its process group: only the wall limit is kept, and at the
  // end its group is killed without a walk of /proc.
  bool trusted = false;
};

struct ChildOutcome {
  enum How {
    exited,
    signalled,
    cpuLimit,
    wallLimit,
    memoryLimit,
    outputLimit,
    notStarted,   // the program could not be executed (startError)
    interrupted,  // the runner's own process was interrupted; the tree is gone
    runnerFailed  // the runner could not prepare, start, watch or clean up
  } how = notStarted;
  int exitStatus = 0;     // with exited
  int signal = 0;         // with signalled, and the signal of an interrupt
  int startError = 0;     // errno, with notStarted
  std::string failure;    // with runnerFailed: the step, the file and why
  bool killed = false;    // the tree, or the kernel's pick of it, killed for passing a limit
  double cpuSeconds = 0;  // of the whole tree
  double wallSeconds = 0;
  std::uint64_t peakMemoryBytes = 0;
  // How the run was kept, weakest first: with neither box nor cgroup, its
  // limits sampled; without a box but in a cgroup that keeps its limits; in
  // a box with sampled limits; in a box whose limits a cgroup keeps.
  enum class Isolation { none, cgroup, box, boxAndCgroup } isolation = Isolation::none;
  // Why it was less than asked: in a box, why its limits were sampled;
  // without one, why there was none where one was asked for ("no box: ..."),
  // empty where none was.
  std::string isolationNote;
  // With none: why no cgroup could be had.
  std::string cgroupNote;
};

// Runs programs. Runs may go on side by side from several threads.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs the command to its end. An interrupt (SIGINT, SIGTERM, SIGHUP,
  // SIGQUIT) of this process ends the run at once with interrupted, after
  // killing its tree, and every later run returns interrupted too.
  virtual ChildOutcome run(const ChildCommand& command) = 0;
  // The signal that interrupted this process, or 0.
  virtual int interruption() const = 0;
};

// Whether the program can be started: an executable file at that path, or
// (for a bare name) on PATH.
bool canStart(const std::string& program);

// Why the program cannot be started, in a user's words, or empty when it
// can: missing, a folder, not executable, a script with no #! line or one
// whose interpreter is missing; a bare name not found on PATH.
std::string whyCannotStart(const std::string& program);

// What an errno that came back from starting a program (ChildOutcome::
// startError) means for the program.
std::string startErrorText(int error);

// The path this process was started from, as the system knows it.
std::string ownExecutablePath();

// A new, empty folder of this process's own under the system's temporary
// folder; empty when none could be made.
std::string makeWorkFolder(const std::string& prefix);

// The bytes free for this user in the file system of a folder; the largest
// value when that cannot be told.
std::uint64_t availableBytes(const std::string& folder);

// Whether standard output is a terminal.
bool standardOutputIsTerminal();

}  // namespace platform
