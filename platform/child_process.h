// Running another program under limits, as a judge runs a solution: its own
// process group, standard streams from and to files, a CPU-time, wall-clock
// and memory limit, and the whole group killed when it runs over. It is a
// local tool's runner, not a security sandbox: the program runs as the same
// user with the same rights.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ChildLimits {
  double cpuSeconds = 0;          // 0: none
  double wallSeconds = 0;         // 0: none
  std::uint64_t memoryBytes = 0;  // peak resident memory; 0: none
};

struct ChildCommand {
  std::string program;  // a path, or a name looked up on PATH
  std::vector<std::string> arguments;
  std::string workingDirectory;  // empty: the caller's
  std::string standardInput;     // a file; empty: /dev/null
  std::string standardOutput;    // a file, created; empty: /dev/null
  std::string standardError;     // a file, created; empty: /dev/null
  ChildLimits limits;
};

struct ChildOutcome {
  enum How { exited, signalled, cpuLimit, wallLimit, memoryLimit, notStarted } how = notStarted;
  int exitStatus = 0;  // with exited
  int signal = 0;      // with signalled
  int startError = 0;  // errno, with notStarted
  double cpuSeconds = 0;
  double wallSeconds = 0;
  std::uint64_t peakMemoryBytes = 0;
};

// Runs the child to its end. From the first call on, an interrupt of this
// process (SIGINT, SIGQUIT, SIGTERM, SIGHUP) kills the running child's group
// and ends this process with 128 + the signal.
ChildOutcome runChild(const ChildCommand& command);

// Whether the program can be started: an executable file at that path, or
// (for a bare name) on PATH.
bool canStart(const std::string& program);

// The path this process was started from, as the system knows it.
std::string ownExecutablePath();

// A new, empty folder of this process's own under the system's temporary
// folder; empty when none could be made.
std::string makeWorkFolder(const std::string& prefix);

// Whether standard output is a terminal.
bool standardOutputIsTerminal();

}  // namespace platform
