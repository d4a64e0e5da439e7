// What a box is made of, laid out before its keeper is cloned: every path,
// mount, argument and limit the keeper and the program use. The keeper
// shares nothing with the judge's other threads, whose locks it may have
// been cloned holding, so it may not allocate: it only reads what is here,
// as C strings, and writes into room made here.
//
// Every path a step of the keeper works on has a name, the path as the box
// shows it (a tree of the machine's as the machine has it): a failed step
// is reported by the index of its name, so that the judge's message says
// which path failed without the keeper writing any text.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/box.h"

namespace sandbox {

// The box's user and group, inside its user namespace.
constexpr unsigned BOX_ID = 1000;
// Whom the box's user is outside when this process is root: a user that
// owns nothing.
constexpr unsigned NOBODY = 65534;
// The box's root is mounted over this folder, which every Linux system has,
// once the trees it shows are held.
constexpr const char* BOX_ROOT = "/tmp";
// The most trees a box shows, and descriptors one run may be handed (three
// streams and the files).
constexpr std::size_t MOST_TREES = 64;
constexpr std::size_t MOST_RUN_DESCRIPTORS = 16;

// A path the keeper works on, where it is (under the new root, before the
// box enters it), with the index of its name in BoxPlan::names.
struct BoxPath {
  std::string path;
  int name = -1;
};

// One tree of the machine shown in the box.
struct Shown {
  std::string source;  // where it is on the machine
  std::string target;  // where it goes under the new root, before entering it
  bool folder = true;  // a folder, or a file
  bool writable = false;
  bool device = false;  // a device node keeps its devices usable
  int name = -1;        // its source
};

struct Link {
  BoxPath at;
  std::string text;
};

// A file system of the box's own: /dev, /dev/shm, /tmp, /proc and the
// scratch working folder.
struct OwnMount {
  std::string target;  // under the new root, where the keeper builds the box
  std::string path;    // in the box, where it is mounted afresh between runs
  int name = -1;
  mode_t mode = 0;  // of the folder made for it; 0: made with the root's folders
  const char* type = "tmpfs";
  unsigned long flags = 0;
  std::string options;  // empty: none
};

// What a tmpfs of the box looked like when it was fresh: a run that leaves
// it otherwise has changed it.
struct Fingerprint {
  bool taken = false;
  std::uint64_t usedBlocks = 0, usedFiles = 0;  // of the file system, where asked
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  nlink_t links = 0;
  timespec modified{}, changed{};
  ssize_t attributes = 0;  // the size of the folder's list of extended attributes
};

struct BoxPlan {
  std::string name;  // the box's in the trace: "box 3"
  // The name of each path below, as a failure or the trace names it.
  std::vector<std::string> names;
  int rootName = -1;  // "/", the box's root

  std::vector<Shown> shown;
  std::vector<BoxPath> folders;  // to make under the new root, parents first
  std::vector<Link> links;       // the machine's top-level links, made again
  OwnMount dev, shm, tmp, proc;
  std::vector<Link> deviceLinks;  // /dev/fd, /dev/stdin...
  bool scratchWork = false;
  OwnMount work;  // the scratch working folder, where there is one
  bool workUnderTmp = false;
  bool workUnderShm = false;           // the working folder lies in the box's /dev/shm
  BoxPath workingDirectory;            // the box's; "/" when it has none
  std::vector<BoxPath> placed, taken;  // the run's files, in the box
  std::uint64_t takenBytes = 0;        // the most taken of a file; 0: all
  BoxPath program;
  std::vector<std::string> argumentStrings;
  std::vector<char*> argv;
  std::vector<std::string> environmentStrings;
  std::vector<char*> envp;
  std::size_t cgroupJoinCount = 0;
  // What the keeper makes again when it gives the box a fresh /tmp: the
  // folders under it leading to shown trees (as the box sees them, parents
  // first) and the shown trees that lie under it.
  std::vector<BoxPath> tmpFolders;
  std::vector<std::size_t> tmpShown;
  // The same of /dev/shm: the folders under it leading to shown trees and
  // to the working folder, where it lies there, and the shown trees in it.
  std::vector<BoxPath> shmFolders;
  std::vector<std::size_t> shmShown;
  // The fingerprints of /tmp and the folders in it, /dev/shm and the
  // working folder, made room for here: the keeper allocates nothing.
  std::vector<Fingerprint> tmpFolderPrints, shmFolderPrints;
  Fingerprint tmpPrint, shmPrint, workPrint;
  // The program's stack while it shares the keeper's memory.
  std::vector<char> programStack;
  rlimit cpu{RLIM_INFINITY, RLIM_INFINITY};
  rlimit output{RLIM_INFINITY, RLIM_INFINITY};
  // The trace (sandbox/trace.h): a copy of the judge's standard error the
  // keeper keeps, or -1 when there is no trace, and how the keeper's lines
  // and the program's begin.
  int traceFd = -1;
  // Memory the judge shares with the keeper: the keeper puts there, in
  // nanoseconds of CLOCK_MONOTONIC, when the run's program has exec'd.
  std::atomic<std::int64_t>* started = nullptr;
  std::string keeperTrace, programTrace;

  // A name for a path, added to names.
  int nameOf(std::string path);
  // The name a report's item says, or empty when it names none.
  std::string nameAt(int item) const;
};

// Lays out the box the settings ask for. False with failure set when one
// cannot be made of them (a path that cannot be shown, a working folder
// the box cannot have, a file name that is no name in it).
bool planBox(const BoxSettings& settings, BoxPlan& plan, std::string& failure);

}  // namespace sandbox
