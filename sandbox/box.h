// A box to run one program in, run after run: what the judge runs a
// solution in.
//
// The box is a process tree in new user, PID, mount, network, IPC and UTS
// namespaces. Its first process, the keeper, is PID 1 of the box: no process
// of the box can signal it, trace it or outlive it, and killing it kills the
// box. The keeper takes the box's own unprivileged user and a session
// keyring of its own, and builds the box's root once; then, for every run
// the judge hands it (the run's standard streams and files, over a socket),
// it starts the program, reaps every process of the box, and when the
// program ends kills what is left and reports (see sandbox/keeper_report.h).
// A step of the box that fails is named, with the path it failed on.
//
// What the box sees: the system's program folders (/usr, /bin, /lib...,
// /etc) read-only; its working folder at its own path; the program and any
// other path it is given, read-only at their own paths; an /dev of null,
// zero, full, random and urandom; a /proc of its own processes; an empty
// /tmp and /dev/shm. No other file of the machine, so no test, answer or
// file of the judge's, is reachable. Its network is a loopback that is down.
// The program gets the run's streams as 0, 1 and 2 and no other descriptor,
// and the environment it is given, nothing of the judge's.
//
// Nothing of one run reaches the next: each run has an IPC namespace of its
// own, the box's session keyring and its user's keyrings are emptied, and
// /tmp, /dev/shm and a scratch working folder are each a tmpfs bounded in
// bytes and files, mounted afresh before a run whenever the run before
// changed anything in them (their use, or the mode, owner, times or
// extended attributes of their folders).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/descriptor.h"
#include "sandbox/keeper_report.h"

namespace sandbox {

struct BoxPlan;

struct BoxSettings {
  std::string program;                 // an absolute path, resolved already
  std::vector<std::string> arguments;  // argv[1] onwards
  std::string workingDirectory;        // absolute; the box's one writable folder
  // The working folder is a tmpfs of the box's own at that path, like /tmp,
  // and the machine's folder there is not shown. Otherwise the machine's
  // folder is shown writable, and its contents are the caller's to clear.
  bool scratchWorkingDirectory = false;
  std::vector<std::string> readOnlyPaths;  // absolute; shown at their own place
  // The program's whole environment, NAME=VALUE each.
  std::vector<std::string> environment;
  // Names in the scratch working folder: each run's placed files are copied
  // in before it starts, from descriptors begin() is handed, and its taken
  // files copied out after it ends, into descriptors it is handed, at most
  // outputBytes + 1 bytes of each (all when outputBytes is 0). A taken file
  // that is not a regular file is taken as none.
  std::vector<std::string> placedFiles;
  std::vector<std::string> takenFiles;
  double cpuSeconds = 0;           // RLIMIT_CPU of the program, a backstop; 0: none
  std::uint64_t outputBytes = 0;   // RLIMIT_FSIZE of the program is one more; 0: none
  std::uint64_t scratchBytes = 0;  // the size of each tmpfs; 0: the default
  // How many procs files of a cgroup each run is handed, open for writing:
  // the program moves itself there before it execs, so that the cgroup
  // holds it and all it starts, and not the keeper. Handed with each run,
  // so that a cgroup made anew between runs is the one joined. 0: none.
  std::size_t cgroupJoinCount = 0;
};

class Box {
 public:
  // Starts the keeper and has it build the box. Null with failure set when
  // no box can be made here (no namespaces for this user, say); the caller
  // may then run the program without one.
  static std::unique_ptr<Box> start(const BoxSettings& settings, std::string& failure);
  Box(const Box&) = delete;
  Box& operator=(const Box&) = delete;
  // Kills the keeper, and so the box, and reaps it.
  ~Box();

  // Hands the keeper one run's descriptors: standard input, output and
  // error, then one for each placed file (to read), one for each taken file
  // (to write), and the cgroup's procs files; it starts the program. False
  // with failure set when the keeper is gone.
  bool begin(const std::vector<int>& descriptors, std::string& failure);
  // Readable once the keeper has a record for the run, or died.
  int reportDescriptor() const { return socket_.get(); }
  // The keeper's record of the run's end, once reportDescriptor() is
  // readable. None when the keeper died (killed, say, for a limit): the box
  // is gone, and the keeper reaped.
  std::optional<KeeperReport> nextReport();
  // When the program of the run begun last exec'd, in seconds of
  // CLOCK_MONOTONIC; none while it has not (nor when its exec failed). The
  // keeper tells it through memory this process shares, which wakes no
  // thread.
  std::optional<double> startedAt();
  // Kills the box at once: the keeper, and with it every process of the
  // box. nextReport() then returns none.
  void kill();
  pid_t keeper() const { return keeper_; }
  bool alive() const { return keeper_ > 0; }
  // What a record of a failed step says: the step, the path it failed on
  // and the error ("showing a path in the box: /opt/x: Permission denied").
  std::string describe(const KeeperReport& failed) const;

 private:
  Box(std::unique_ptr<BoxPlan> plan, pid_t keeper, platform::Descriptor socket);
  void reap();
  // Maps the box's user to this process's own, or to nobody as root.
  bool mapUser(std::string& failure);
  // Lets the keeper go, and waits for the box to be made.
  bool awaitReady(std::string& failure);
  // A line of the trace (sandbox/trace.h) about this box, where there is one.
  void note(const std::string& what) const;
  // What a record tells, for the trace.
  std::string told(const KeeperReport& record) const;

  std::unique_ptr<BoxPlan> plan_;  // the keeper's, whose names its reports give
  pid_t keeper_;
  platform::Descriptor socket_;
  bool startTold_ = false;  // in the trace, for the run begun last
};

// Makes the folder and every file directly in it the box's user's, so that
// the box may write there and read them: when this process is root, the
// box's user is nobody outside the box; otherwise it is this process's own
// user and nothing is done. False with failure set when a change failed.
bool giveToBox(const std::string& folder, std::string& failure);

}  // namespace sandbox
