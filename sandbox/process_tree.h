// The processes of one run, found by walking /proc: how the runner keeps
// limits where no cgroup can be had. A look at the tree sums the CPU (with
// what its members reaped) and the resident memory of its live members; a
// process the kernel reaps itself, or memory no process maps, escapes it,
// which is why a cgroup is preferred whenever there is one.
//
// The tree is the leader's descendants and, since the runner is a child
// subreaper, the orphans handed to the runner that belong to it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "sandbox/proc_stat.h"

namespace sandbox {

// The leaders of the runs going on, so that an orphan is given to the right
// tree.
class RunRegistry {
 public:
  std::mutex& mutex() { return mutex_; }
  // Under mutex().
  std::set<pid_t>& leaders() { return leaders_; }
  // Runs being started, whose leaders may exist before they are listed:
  // while there is one, no tree takes a child it has not seen for its own.
  // Under mutex().
  int& starting() { return starting_; }

 private:
  std::mutex mutex_;
  std::set<pid_t> leaders_;
  int starting_ = 0;
};

// Reaps every child of this process that has ended and leads no run: what
// is left of trees killed through their cgroups, which walk no /proc and so
// take in no orphans. Not while a run is being started, whose leader may
// not be listed yet, and never a box's keeper, in a user namespace of its
// own, which its box reaps.
void reapOrphans(RunRegistry& runs);

class ProcessTree {
 public:
  // A leader of this process's, registered in runs.
  ProcessTree(pid_t leader, RunRegistry& runs) : leader_(leader), runs_(&runs) {}
  // A box's keeper: its descendants are the box, and its own CPU and
  // memory are not the run's (it reports its reaped children's itself).
  static ProcessTree ofKeeper(pid_t keeper) {
    ProcessTree tree(keeper, nullptr);
    tree.countLeader_ = false;
    return tree;
  }

  pid_t leader() const { return leader_; }
  // The leader has ended, all its threads with it (its end was seen): what
  // is left of the tree are its orphans, and its own files in /proc are no
  // longer read, which would have the kernel drop them again at its reaping.
  void leaderEnded() { leaderEnded_ = true; }
  // One look: raises cpuSeconds and peakMemoryBytes to what the tree shows.
  void sample(double& cpuSeconds, std::uint64_t& peakMemoryBytes);
  // Kills every live member but the leader's zombie and reaps the orphans
  // among them, until none is left; the first look is also a last sample.
  void killAll(double& cpuSeconds, std::uint64_t& peakMemoryBytes);
  // CPU of the members reaped here.
  double reapedSeconds() const { return reapedSeconds_; }

 private:
  std::vector<ProcessStat> members();
  void account(const std::vector<ProcessStat>& found, double& cpuSeconds,
               std::uint64_t& peakMemoryBytes);

  ProcessTree(pid_t leader, RunRegistry* runs) : leader_(leader), runs_(runs) {}

  pid_t leader_;
  RunRegistry* runs_;  // none: no orphan of this process's is the tree's
  bool countLeader_ = true;
  bool leaderEnded_ = false;
  std::set<pid_t> known_;  // every process seen in the tree
  double reapedSeconds_ = 0;
  unsigned long long maxTicks_ = 0;
};

}  // namespace sandbox
