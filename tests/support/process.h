// Running the kit's real programs from tests: a fresh temporary folder for
// fixture files, and child processes with their exit status, standard output
// and standard error captured, or run under a pseudo-terminal.
#pragma once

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
  std::string workingDirectory;  // empty: the test's own
  std::string standardInput;     // bytes fed to the child; it then sees the end
  bool closeStandardInput = false;
  std::string argv0;  // the path the child is told it was started by
};

RunResult run(const std::string& program, const std::vector<std::string>& arguments,
              const RunOptions& options = {});

struct TerminalRun {
  int exitStatus = -1;
  std::string screen;  // every byte the program sent to the terminal
};

// Runs the program with a pseudo-terminal as its standard input, output and
// error (80 columns, no output post-processing), reading until it exits.
TerminalRun runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& workingDirectory);

// Reads a whole file; empty when missing.
std::string readFile(const std::string& path);

}  // namespace testing_support
