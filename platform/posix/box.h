// A box to run one program in, run after run: what the judge runs a
// solution in.
//
// The box is a process tree in new user, PID, mount, network, IPC and UTS
// namespaces. Its first process, the keeper, is PID 1 of the box: no process
// of the box can signal it, trace it or outlive it, and killing it kills the
// box. The keeper takes the box's own unprivileged user and builds the box's
// root once; then, for every run the judge hands it (the run's standard
// streams, over a socket), it starts the program, reaps every process of the
// box, and when the program ends kills what is left and reports (see
// platform/keeper_report.h). Between runs it gives the box a fresh /tmp and
// /dev/shm; the working folder is the caller's to empty.
//
// What the box sees: the system's program folders (/usr, /bin, /lib...,
// /etc) read-only; its working folder read-write at its own path; the
// program and any other path it is given, read-only at their own paths; an
// /dev of null, zero, full, random and urandom; a /proc of its own
// processes; an empty /tmp and /dev/shm. No other file of the machine, so
// no test, answer or file of the judge's, is reachable. Its network is a
// loopback that is down. The program gets the run's streams as 0, 1 and 2
// and no other descriptor.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/keeper_report.h"

namespace platform {

struct BoxSettings {
  std::string program;                     // an absolute path, resolved already
  std::vector<std::string> arguments;      // argv[1] onwards
  std::string workingDirectory;            // absolute; the box's one writable folder
  std::vector<std::string> readOnlyPaths;  // absolute; shown at their own place
  double cpuSeconds = 0;                   // RLIMIT_CPU of the program, a backstop; 0: none
  std::uint64_t outputBytes = 0;           // RLIMIT_FSIZE of the program; 0: none
  std::uint64_t scratchBytes = 0;          // the size of /tmp and /dev/shm; 0: the default
  // A cgroup's procs files, open for writing: the program moves itself
  // there before it execs, so that the cgroup holds it and all it starts,
  // and not the keeper. Empty: none.
  std::vector<int> cgroupJoinFds;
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

  // Hands the keeper one run's standard streams; it starts the program.
  // False with failure set when the keeper is gone.
  bool begin(const int streams[3], std::string& failure);
  // Readable once the keeper has a record for the run, or died.
  int reportDescriptor() const { return socket_; }
  // The keeper's next record of the run, once reportDescriptor() is
  // readable: "started" once the program has exec'd (not when its exec
  // failed), then its end. None when the keeper died (killed, say, for a
  // limit): the box is gone, and the keeper reaped.
  std::optional<KeeperReport> nextReport();
  // Kills the box at once: the keeper, and with it every process of the
  // box. nextReport() then returns none.
  void kill();
  pid_t keeper() const { return keeper_; }
  bool alive() const { return keeper_ > 0; }

 private:
  Box(pid_t keeper, int socket) : keeper_(keeper), socket_(socket) {}
  void reap();

  pid_t keeper_;
  int socket_;
};

// Makes the folder and every file directly in it the box's user's, so that
// the box may write there and read them: when this process is root, the
// box's user is nobody outside the box; otherwise it is this process's own
// user and nothing is done. False with failure set when a change failed.
bool giveToBox(const std::string& folder, std::string& failure);

}  // namespace platform
