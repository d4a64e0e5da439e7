// Theory of operation
//
// Trees. The keeper leaves the judge's session keyring for an empty one of
// its own, holds the trees the box shows (open_tree, as the judge's user,
// before anything is covered) with their attributes set (read-only, nosuid,
// nodev), takes the box's user, which keeps its capabilities inside the
// box's namespaces (the user it leaves was no root there), mounts an empty
// tmpfs as the box's root over /tmp, moves the trees in at their own paths,
// adds /dev, /proc, /tmp and the scratch working folder of its own, enters
// the root with pivot_root, and says it is ready.
//
// Runs. Each run's descriptors come over the socket. The keeper copies the
// run's placed files into the working folder and starts the program with
// vfork's sharing (no page table copied); the program joins the cgroup,
// empties the box's session keyring and its user's keyrings, takes the streams as 0, 1 and 2 (every
// other descriptor closes at exec), the environment it was given and its limits, can gain no
// privilege, and execs. When the program ends the keeper kills every process of the box (kill(-1)
// from PID 1 reaches the box alone), reaps them, copies out the run's taken files, mounts afresh
// each tmpfs the run changed, takes a new IPC namespace where the run left an object in its own,
// and reports. A change is told from a fingerprint of each tmpfs taken when it was fresh: its use
// in blocks and files, and the mode, owner, link count, times and extended attributes of its
// folders. The IPC namespace's objects are counted by the kernel (SysV) and listed in a mount of
// its message queue file system the keeper alone holds (POSIX).
//
// Failures. Each step sets what it is doing, and on which path (its name's
// index in the plan), before its system call: a failure is reported as the
// step, the path and the errno, in the fixed-size record.
#include "sandbox/keeper.h"

#include <fcntl.h>
#include <linux/keyctl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "sandbox/box_ipc.h"
#include "sandbox/cgroup.h"
#include "sandbox/cpu_time.h"
#include "sandbox/keeper_report.h"
#include "sandbox/trace.h"

namespace sandbox {
namespace {

// The keeper's state: its plan, its socket to the judge, and the step under
// way with the name of the path it works on, which a failure reports.
struct Keeper {
  BoxPlan& plan;
  int socket;
  BoxStep step = BoxStep::none;
  int item = -1;

  // From here on the keeper is at this step, on the path of this name (-1:
  // on none).
  void at(BoxStep now, int name) {
    step = now;
    item = name;
  }
  const char* nameOf(int name) const {
    return name >= 0 ? plan.names[static_cast<std::size_t>(name)].c_str() : "";
  }
  // A line of the trace, where there is one.
  void note(std::initializer_list<const char*> parts) const {
    if (plan.traceFd < 0) return;
    const char* line[12];
    std::size_t n = 0;
    line[n++] = plan.keeperTrace.c_str();
    for (const char* part : parts) {
      if (n < std::size(line)) line[n++] = part;
    }
    traceParts(plan.traceFd, line, n);
  }
  // at(), and the step in the trace: what is done, on the named path.
  void doing(BoxStep now, int name, const char* what) {
    at(now, name);
    note({what, name >= 0 ? " " : "", nameOf(name)});
  }
  // The record of the step under way failing with errno.
  KeeperReport failure() const {
    KeeperReport record;
    record.kind = KeeperReport::Kind::setupFailed;
    record.step = step;
    record.item = item;
    record.error = errno;
    return record;
  }
  void send(const KeeperReport& record) const {
    unsigned char bytes[KEEPER_REPORT_SIZE];
    encodeKeeperReport(record, bytes);
    ssize_t ignored = ::send(socket, bytes, sizeof bytes, MSG_NOSIGNAL);
    (void)ignored;
  }
  // The box cannot be made: says why, and ends.
  [[noreturn]] void fail() const {
    const KeeperReport record = failure();
    char error[24];
    note({"failed: errno ", decimal(record.error, error)});
    send(record);
    ::_exit(1);
  }
};

void defaultSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A file to bind a file onto: an empty one.
bool makeFile(const char* path) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Holds every tree the box shows, with its attributes set. Done as the user
// that started the judge, who may read the judge's folders, and before the
// new root covers BOX_ROOT, where the working folder may lie.
std::size_t holdTrees(Keeper& k, int trees[]) {
  const BoxPlan& plan = k.plan;
  k.doing(BoxStep::privateMounts, plan.rootName, "make every mount private under");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) k.fail();
  if (plan.shown.size() > MOST_TREES) {
    k.at(BoxStep::showPath, -1);
    errno = E2BIG;
    k.fail();
  }
  for (std::size_t i = 0; i < plan.shown.size(); ++i) {
    const Shown& shown = plan.shown[i];
    k.doing(BoxStep::showPath, shown.name, shown.writable ? "hold writable" : "hold read-only");
    trees[i] = ::open_tree(AT_FDCWD, shown.source.c_str(),
                           OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_RECURSIVE);
    if (trees[i] < 0) k.fail();
    mount_attr attributes{};
    attributes.attr_set = MOUNT_ATTR_NOSUID | (shown.writable ? 0 : MOUNT_ATTR_RDONLY) |
                          (shown.device ? MOUNT_ATTR_NOEXEC : MOUNT_ATTR_NODEV);
    if (::mount_setattr(trees[i], "", AT_EMPTY_PATH | AT_RECURSIVE, &attributes,
                        sizeof attributes) != 0) {
      k.fail();
    }
  }
  return plan.shown.size();
}

// One of the box's own file systems mounted at path: when the keeper makes
// the root, and again between runs.
bool mountOwn(Keeper& k, const OwnMount& own, const char* path) {
  k.at(k.step, own.name);
  k.note({"mount ", own.type, " on ", k.nameOf(own.name)});
  return ::mount(own.type, path, own.type, own.flags,
                 own.options.empty() ? nullptr : own.options.c_str()) == 0;
}

// A folder's fingerprint, with its file system's use when asked.
bool takeFingerprint(const char* path, bool withUse, Fingerprint& print) {
  struct stat info;
  if (::lstat(path, &info) != 0) return false;
  print.mode = info.st_mode;
  print.uid = info.st_uid;
  print.gid = info.st_gid;
  print.links = info.st_nlink;
  print.modified = info.st_mtim;
  print.changed = info.st_ctim;
  print.attributes = ::llistxattr(path, nullptr, 0);
  if (print.attributes < 0 && errno != ENOTSUP) return false;
  if (withUse) {
    struct statfs use;
    if (::statfs(path, &use) != 0) return false;
    print.usedBlocks = use.f_blocks - use.f_bfree;
    print.usedFiles = use.f_files - use.f_ffree;
  }
  print.taken = true;
  return true;
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the folder is as its fingerprint says; false when it cannot be
// told, which counts as changed.
bool unchanged(const char* path, bool withUse, const Fingerprint& print) {
  Fingerprint now;
  return print.taken && takeFingerprint(path, withUse, now) && now.mode == print.mode &&
         now.uid == print.uid && now.gid == print.gid && now.links == print.links &&
         sameTime(now.modified, print.modified) && sameTime(now.changed, print.changed) &&
         now.attributes == print.attributes && now.usedBlocks == print.usedBlocks &&
         now.usedFiles == print.usedFiles;
}

// Builds the box's root over BOX_ROOT from the held trees and enters it.
// Done as the box's user: what it makes in the box's own file systems is
// the box's.
void buildRoot(Keeper& k, const int trees[], std::size_t count) {
  const BoxPlan& plan = k.plan;
  k.doing(BoxStep::newRoot, plan.rootName, "mount tmpfs on");
  if (::mount("tmpfs", BOX_ROOT, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") != 0) {
    k.fail();
  }
  // /dev, /proc and /tmp first: the working folder may lie under /tmp, and
  // must be shown inside the box's own.
  for (const OwnMount* own : {&plan.dev, &plan.shm, &plan.tmp, &plan.proc}) {
    k.at(BoxStep::systemFiles, own->name);
    if (::mkdir(own->target.c_str(), own->mode) != 0 || !mountOwn(k, *own, own->target.c_str())) {
      k.fail();
    }
  }
  for (const Link& link : plan.deviceLinks) {
    k.at(BoxStep::systemFiles, link.at.name);
    if (::symlink(link.text.c_str(), link.at.path.c_str()) != 0) k.fail();
  }
  for (const BoxPath& folder : plan.folders) {
    k.at(BoxStep::newRoot, folder.name);
    if (::mkdir(folder.path.c_str(), 0755) != 0 && errno != EEXIST) k.fail();
  }
  for (const Link& link : plan.links) {
    k.at(BoxStep::newRoot, link.at.name);
    if (::symlink(link.text.c_str(), link.at.path.c_str()) != 0) k.fail();
  }
  if (plan.scratchWork) {
    k.at(BoxStep::systemFiles, plan.work.name);
    if (!mountOwn(k, plan.work, plan.work.target.c_str())) k.fail();
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Shown& shown = plan.shown[i];
    k.doing(BoxStep::showPath, shown.name, "show");
    if (!shown.folder && !makeFile(shown.target.c_str())) k.fail();
    if (::move_mount(trees[i], "", AT_FDCWD, shown.target.c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0) {
      k.fail();
    }
    ::close(trees[i]);
  }
  // The root's own folders and /dev are fixed from now on.
  k.doing(BoxStep::enterRoot, plan.dev.name, "remount read-only");
  if (::mount(nullptr, plan.dev.target.c_str(), nullptr,
              MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NOEXEC, nullptr) != 0) {
    k.fail();
  }
  k.doing(BoxStep::enterRoot, plan.rootName, "pivot_root into");
  if (::chdir(BOX_ROOT) != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0 ||
      ::umount2(".", MNT_DETACH) != 0 || ::chdir("/") != 0) {
    k.fail();
  }
  k.doing(BoxStep::enterRoot, plan.rootName, "remount read-only");
  if (::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV,
              nullptr) != 0) {
    k.fail();
  }
  // The keeper's own folder is the root, so that it holds no tmpfs of the
  // box once that is mounted afresh: a file system still held is not freed.
}

// The keyrings a program may reach without a key id, emptied, so that no
// key passes from run to run: the box's session keyring (the keeper's own,
// which holds none of the judge's), and the box user's keyrings, which live
// as long as the box's user namespace. None is made anew for a run: each
// keyring counts against the user's key quota until the kernel collects
// it, and runs come faster than it does.
int freshKeyrings() {
  if (::syscall(SYS_keyctl, KEYCTL_CLEAR, long{KEY_SPEC_SESSION_KEYRING}) < 0) {
    return errno == ENOSYS ? 0 : errno;  // a kernel without keys has none to pass
  }
  for (const long keyring : {long{KEY_SPEC_USER_KEYRING}, long{KEY_SPEC_USER_SESSION_KEYRING}}) {
    const long id = ::syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, keyring, 0L);
    if (id < 0 && errno == ENOKEY) continue;  // none yet: nothing in it
    if (id < 0 || ::syscall(SYS_keyctl, KEYCTL_CLEAR, id) < 0) return errno;
  }
  // Made once for the box's user namespace, then found again; linked into
  // the session keyring, which the next run empties first.
  const long persistent =
      ::syscall(SYS_keyctl, KEYCTL_GET_PERSISTENT, -1L, long{KEY_SPEC_SESSION_KEYRING});
  if (persistent >= 0 && ::syscall(SYS_keyctl, KEYCTL_CLEAR, persistent) < 0) return errno;
  return 0;
}

// What the program's start shares with the keeper while the keeper waits.
struct ProgramStart {
  const BoxPlan* plan;
  const int* streams;
  const int* joins;  // the cgroup's procs files
  int reportFd;      // where a copy of the keeper's memory says why it could not start; or -1
  int error;         // set by the program when it could not start
};

// In the program before its exec: system calls on the plan only.
int startProgram(void* argument) {
  ProgramStart& start = *static_cast<ProgramStart*>(argument);
  const BoxPlan& plan = *start.plan;
  const auto failed = [&](int error) {
    start.error = error;
    if (start.reportFd >= 0) {
      ssize_t ignored = ::write(start.reportFd, &error, sizeof error);
      (void)ignored;
    }
    ::_exit(127);
  };
  const auto note = [&](const char* what, const char* path) {
    const char* parts[] = {plan.programTrace.c_str(), what, path};
    traceParts(plan.traceFd, parts, std::size(parts));
  };
  if (plan.cgroupJoinCount > 0) note("join the cgroup", "");
  if (const int error = BoxCgroup::joinSelf(start.joins, plan.cgroupJoinCount)) failed(error);
  note("empty the keyrings", "");
  if (const int error = freshKeyrings()) failed(error);
  if (::chdir(plan.workingDirectory.path.c_str()) != 0) failed(errno);
  // Each stream to its place; they arrived close-on-exec, which dup2 clears
  // on the copy.
  for (int i = 0; i < 3; ++i) {
    if (::dup2(start.streams[i], i) < 0) failed(errno);
  }
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::setrlimit(RLIMIT_CPU, &plan.cpu);
  ::setrlimit(RLIMIT_FSIZE, &plan.output);
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  note("exec ", plan.program.path.c_str());
  ::execve(plan.program.path.c_str(), plan.argv.data(), plan.envp.data());
  failed(errno);
  return 127;
}

// Starts the program; its pid, or -1 with errno. It shares the keeper's
// memory until it has exec'd, so that no page table is copied, and the
// keeper waits till then. Not fork(3): its handlers take locks of the
// judge's, which another of its threads may have held when the keeper was
// cloned, and never lets go of in the keeper's copy.
pid_t startProgramOf(BoxPlan& plan, const int streams[3], const int joins[], int& startError) {
  ProgramStart start{&plan, streams, joins, -1, 0};
#ifdef KIT_SANITIZED
  // The sanitizers take a stack of the child's own for a stack overflow:
  // a plain copy keeps them quiet, and says why it failed over a pipe that
  // closes at the exec.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  start.reportFd = report[1];
  const auto pid =
      static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr));
  if (pid == 0) {
    ::close(report[0]);
    startProgram(&start);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  startError = got == static_cast<ssize_t>(sizeof error) ? error : 0;
#else
  char* top = plan.programStack.data() + plan.programStack.size();
  const pid_t pid = ::clone(startProgram, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  startError = start.error;
#endif
  return pid;
}

// Takes one run's descriptors from the socket, as many as wanted; false
// when the judge is done.
bool receiveRun(int socket, int fds[], std::size_t wanted) {
  char byte;
  iovec part{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(MOST_RUN_DESCRIPTORS * sizeof(int))];
  for (;;) {
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    std::size_t count = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t received = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < received; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
        if (count < wanted) {
          fds[count++] = fd;
        } else {
          ::close(fd);
        }
      }
    }
    if (count == wanted) return true;
    for (std::size_t i = 0; i < count; ++i) ::close(fds[i]);
  }
}

// Copies from one descriptor to another from where each stands, at most
// limit bytes (0: all). False when a read or write failed.
bool copyAll(int from, int to, std::uint64_t limit) {
  static char buffer[64 * 1024];
  std::uint64_t copied = 0;
  for (;;) {
    std::size_t want = sizeof buffer;
    if (limit > 0) {
      if (copied >= limit) return true;
      if (limit - copied < want) want = static_cast<std::size_t>(limit - copied);
    }
    ssize_t got = ::sendfile(to, from, nullptr, want);
    if (got < 0 && (errno == EINVAL || errno == ENOSYS)) {
      got = ::read(from, buffer, want);
      if (got > 0) {
        for (ssize_t done = 0; done < got;) {
          const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
          if (put < 0 && errno == EINTR) continue;
          if (put <= 0) return false;
          done += put;
        }
      }
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    copied += static_cast<std::uint64_t>(got);
  }
}

// The run's files into its working folder, before it starts.
bool placeFiles(Keeper& k, const int fds[]) {
  for (std::size_t i = 0; i < k.plan.placed.size(); ++i) {
    const BoxPath& placed = k.plan.placed[i];
    k.at(BoxStep::placeFiles, placed.name);
    const int to =
        ::open(placed.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (to < 0) return false;
    const bool copied = copyAll(fds[i], to, 0);
    if (::close(to) != 0 || !copied) return false;
  }
  return true;
}

// The run's files out of its working folder, once it has ended. Only a
// regular file counts: a link (to a file of the box's) or a FIFO in its
// place is no file, and is taken as none. Bit i of the result is set when
// file i was taken.
std::int32_t takeFiles(const BoxPlan& plan, const int fds[]) {
  std::int32_t taken = 0;
  for (std::size_t i = 0; i < plan.taken.size(); ++i) {
    const int from =
        ::open(plan.taken[i].path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) continue;
    struct stat info;
    if (::fstat(from, &info) == 0 && S_ISREG(info.st_mode) &&
        copyAll(from, fds[i], plan.takenBytes)) {
      taken |= std::int32_t{1} << i;
    }
    ::close(from);
  }
  return taken;
}

// The box's /tmp, /dev/shm and scratch working folder, given back as they
// were made between runs. A file system a run left as its fingerprint says
// is left alone: mounting it afresh would cost every run.
// The trees shown in one of the box's tmpfs (/tmp, /dev/shm), held as
// O_PATH descriptors: they go with it when it is mounted afresh, and are
// shown again in the new one.
struct HeldTrees {
  int fds[MOST_TREES];
  std::size_t count = 0;
};

struct Scratch {
  HeldTrees tmp, shm;
  IpcWatch ipc;  // the box's IPC namespace, renewed where a run left an object in it
};

bool holdShown(Keeper& k, const std::vector<std::size_t>& shownIndexes, HeldTrees& held) {
  held.count = 0;
  for (std::size_t index : shownIndexes) {
    const Shown& shown = k.plan.shown[index];
    k.at(k.step, shown.name);
    const int fd = ::open(shown.source.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    held.fds[held.count++] = fd;
  }
  return true;
}

// Whether a folder of /tmp is the scratch working folder, which has a
// fingerprint of its own.
bool isWork(const BoxPlan& plan, const BoxPath& folder) {
  return plan.scratchWork && folder.path == plan.workingDirectory.path;
}

// The fingerprints of folders in a tmpfs of the box's (the working folder's
// own aside), as they are now: when it is fresh.
bool printFolders(Keeper& k, const std::vector<BoxPath>& folders,
                  std::vector<Fingerprint>& prints) {
  const BoxPlan& plan = k.plan;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (isWork(plan, folders[i])) continue;
    k.at(k.step, folders[i].name);
    if (!takeFingerprint(folders[i].path.c_str(), false, prints[i])) return false;
  }
  return true;
}

bool foldersUnchanged(const BoxPlan& plan, const std::vector<BoxPath>& folders,
                      const std::vector<Fingerprint>& prints) {
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (!isWork(plan, folders[i]) && !unchanged(folders[i].path.c_str(), false, prints[i])) {
      return false;
    }
  }
  return true;
}

// One of the box's tmpfs a run may change (/tmp, /dev/shm), as the keeper
// gives it back: what is made again in it when it is mounted afresh, and
// its fingerprints.
struct ScratchMount {
  const OwnMount& own;
  const char* path;
  const std::vector<BoxPath>& folders;    // leading to shown trees and the working folder
  const std::vector<std::size_t>& shown;  // the shown trees in it
  std::vector<Fingerprint>& folderPrints;
  Fingerprint& print;
  bool workInIt;  // the scratch working folder lies in it
  HeldTrees& held;
};

ScratchMount tmpOf(BoxPlan& plan, Scratch& scratch) {
  return {.own = plan.tmp,
          .path = "/tmp",
          .folders = plan.tmpFolders,
          .shown = plan.tmpShown,
          .folderPrints = plan.tmpFolderPrints,
          .print = plan.tmpPrint,
          .workInIt = plan.workUnderTmp,
          .held = scratch.tmp};
}

ScratchMount shmOf(BoxPlan& plan, Scratch& scratch) {
  return {.own = plan.shm,
          .path = "/dev/shm",
          .folders = plan.shmFolders,
          .shown = plan.shmShown,
          .folderPrints = plan.shmFolderPrints,
          .print = plan.shmPrint,
          .workInIt = plan.workUnderShm,
          .held = scratch.shm};
}

// Its fingerprints as they are now: when it is fresh.
bool printMount(Keeper& k, const ScratchMount& mount) {
  if (!printFolders(k, mount.folders, mount.folderPrints)) return false;
  k.at(k.step, mount.own.name);
  return takeFingerprint(mount.path, true, mount.print);
}

bool mountUnchanged(const BoxPlan& plan, const ScratchMount& mount) {
  return foldersUnchanged(plan, mount.folders, mount.folderPrints) &&
         unchanged(mount.path, true, mount.print);
}

bool printWork(Keeper& k) {
  BoxPlan& plan = k.plan;
  k.at(k.step, plan.work.name);
  return !plan.scratchWork ||
         takeFingerprint(plan.workingDirectory.path.c_str(), true, plan.workPrint);
}

bool renewWork(Keeper& k) {
  const char* work = k.plan.workingDirectory.path.c_str();
  k.doing(k.step, k.plan.work.name, "umount");
  return ::umount2(work, MNT_DETACH) == 0 && mountOwn(k, k.plan.work, work) && printWork(k);
}

// The tmpfs mounted afresh: the folders in it made again, the trees held
// shown again in it (copies of them are taken first), and the working
// folder's tmpfs, which went with the old one where it lay in it.
bool renewMount(Keeper& k, const ScratchMount& mount) {
  const BoxPlan& plan = k.plan;
  HeldTrees& held = mount.held;
  int copies[MOST_TREES];
  for (std::size_t i = 0; i < held.count; ++i) {
    k.doing(k.step, plan.shown[mount.shown[i]].name, "hold again");
    copies[i] = ::open_tree(held.fds[i], "",
                            OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_EMPTY_PATH | AT_RECURSIVE);
    if (copies[i] < 0) {
      for (std::size_t c = 0; c < i; ++c) ::close(copies[c]);
      return false;
    }
  }
  k.doing(k.step, mount.own.name, "umount");
  if (::umount2(mount.path, MNT_DETACH) != 0 || !mountOwn(k, mount.own, mount.path)) return false;
  for (const BoxPath& folder : mount.folders) {
    k.at(k.step, folder.name);
    if (::mkdir(folder.path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  for (std::size_t i = 0; i < held.count; ++i) {
    const Shown& shown = plan.shown[mount.shown[i]];
    k.doing(k.step, shown.name, "show again");
    if (!shown.folder && !makeFile(shown.source.c_str())) return false;
    if (::move_mount(copies[i], "", AT_FDCWD, shown.source.c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0) {
      return false;
    }
    ::close(copies[i]);
  }
  for (std::size_t i = 0; i < held.count; ++i) ::close(held.fds[i]);
  if (mount.workInIt &&
      (!mountOwn(k, plan.work, plan.workingDirectory.path.c_str()) || !printWork(k))) {
    return false;
  }
  return holdShown(k, mount.shown, held) && printMount(k, mount);
}

// False, with the keeper at the step that failed, when the box cannot be
// given back clean.
bool refreshScratch(Keeper& k, Scratch& scratch) {
  BoxPlan& plan = k.plan;
  if (ipcObjectsLeft(scratch.ipc)) {
    k.doing(BoxStep::renewIpc, -1, "unshare a new IPC namespace");
    if (!renewIpc(scratch.ipc)) return false;
  }
  k.at(BoxStep::renewScratch, plan.shm.name);
  // The working folder's tmpfs is made again with the one it lies in.
  bool workRenewed = false;
  const ScratchMount shm = shmOf(plan, scratch), tmp = tmpOf(plan, scratch);
  for (const ScratchMount* mount : {&shm, &tmp}) {
    if (mountUnchanged(plan, *mount)) continue;
    if (!renewMount(k, *mount)) return false;
    workRenewed = workRenewed || mount->workInIt;
  }
  if (plan.scratchWork && !workRenewed &&
      !unchanged(plan.workingDirectory.path.c_str(), true, plan.workPrint)) {
    return renewWork(k);
  }
  return true;
}

KeeperReport runOnce(Keeper& k, const int streams[3], const int joins[], std::int64_t& cpuBefore) {
  KeeperReport record;
  int startError = 0;
  k.doing(BoxStep::startSolution, k.plan.program.name, "start");
  const pid_t program = startProgramOf(k.plan, streams, joins, startError);
  if (program < 0) return k.failure();
  if (startError != 0) {
    record.kind = KeeperReport::Kind::notStarted;
    record.error = startError;
    record.step = BoxStep::startSolution;
  } else {
    // The program has exec'd: from here on the time is the solution's.
    // Before it, the move into the cgroup can wait on the kernel for tens
    // of milliseconds, which no solution should be charged with. Told in
    // the memory the judge shares, which wakes nobody: the judge reads it
    // when it next looks.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    k.plan.started->store(std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec,
                          std::memory_order_release);
  }
  // Every process of the box ends up a child of the keeper; when the
  // program has ended, what is left of the box is killed.
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t ended = ::wait4(-1, &status, __WALL, &usage);
    if (ended < 0) {
      if (errno == EINTR) continue;
      break;  // ECHILD: the box is empty
    }
    if (ended == program) {
      record.waitStatus = status;
      record.maxResidentKibibytes = usage.ru_maxrss;
      // What is left of the box is killed. Most runs leave nothing, which
      // one look at the keeper's children tells (every process of the box
      // is its descendant), without kill(-1)'s walk of all the machine's
      // processes.
      errno = 0;
      if (::wait4(-1, nullptr, __WALL | WNOHANG, nullptr) >= 0 || errno != ECHILD) {
        ::kill(-1, SIGKILL);
      }
    }
  }
  rusage all{};
  ::getrusage(RUSAGE_CHILDREN, &all);
  record.cpuMicroseconds = microsecondsOf(all) - cpuBefore;
  cpuBefore = microsecondsOf(all);
  return record;
}

// Closes every descriptor but 0, 1, 2, the socket and the trace's: the
// keeper never execs, so a descriptor the judge's other threads had open at
// the clone (the end of a pipe another run waits on, say) would otherwise
// stay open as long as the box.
void closeInherited(int socket, int trace) {
  // The judge's own standard streams are no business of the box's either.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  }
  // The gaps between those kept, each above 2.
  unsigned kept[2] = {static_cast<unsigned>(socket), static_cast<unsigned>(trace)};
  std::size_t count = trace >= 0 ? 2 : 1;
  if (count == 2 && kept[1] < kept[0]) std::swap(kept[0], kept[1]);
  unsigned from = 3;
  for (std::size_t i = 0; i < count; ++i) {
    if (kept[i] > from) ::syscall(SYS_close_range, from, kept[i] - 1, 0u);
    from = kept[i] + 1;
  }
  ::syscall(SYS_close_range, from, ~0u, 0u);
}

// Makes the box, as the keeper's first process: its own session and
// keyring, the trees it shows, the box's user, the root, the fingerprints
// of its fresh file systems.
void makeBox(Keeper& k, Scratch& scratch) {
  BoxPlan& plan = k.plan;
  closeInherited(k.socket, plan.traceFd);
  defaultSignals();
  // A session of the box's own: kill(0) or a signal to a process group from
  // inside the box reaches no process outside it, the judge's among them.
  ::setsid();
  // It does not outlive the thread of the judge's that made it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  k.at(BoxStep::waitForJudge, -1);
  char go = 0;
  ssize_t got;
  do {
    got = ::recv(k.socket, &go, 1, 0);
  } while (got < 0 && errno == EINTR);
  if (got != 1) k.fail();
  // The judge's session keyring, and every key it holds, stays behind: the
  // keeper was cloned holding it.
  k.doing(BoxStep::ownKeyring, -1, "join a session keyring of its own");
  if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 && errno != ENOSYS) {
    k.fail();
  }
  // Nothing of the box may trace the keeper or read its memory. Only now:
  // a process that is not dumpable has its /proc files owned by root, and a
  // judge without root could then not write the user and group maps that
  // come before the go.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  int trees[MOST_TREES];
  const std::size_t count = holdTrees(k, trees);
  // Bare system calls: the C library's setresuid(3) would make every thread
  // of the judge's it believes in change with it, under a lock another of
  // them may have held at the clone.
  k.doing(BoxStep::becomeBoxUser, -1, "take the box's user and group, 1000");
  if (::syscall(SYS_setresgid, BOX_ID, BOX_ID, BOX_ID) != 0 ||
      ::syscall(SYS_setresuid, BOX_ID, BOX_ID, BOX_ID) != 0) {
    k.fail();
  }
  buildRoot(k, trees, count);
  k.at(BoxStep::systemFiles, -1);
  const ScratchMount tmp = tmpOf(plan, scratch), shm = shmOf(plan, scratch);
  if (!holdShown(k, tmp.shown, tmp.held) || !holdShown(k, shm.shown, shm.held) ||
      !printMount(k, tmp) || !printWork(k) || !printMount(k, shm)) {
    k.fail();
  }
  watchIpc(scratch.ipc);
}

}  // namespace

void keep(BoxPlan& plan, int socket) {
  Keeper k{plan, socket};
  Scratch scratch;
  makeBox(k, scratch);
  KeeperReport ready;
  ready.kind = KeeperReport::Kind::ready;
  k.send(ready);

  std::int64_t cpuBefore = 0;
  const std::size_t placed = plan.placed.size();
  const std::size_t taken = plan.taken.size();
  const std::size_t wanted = 3 + placed + taken + plan.cgroupJoinCount;
  int fds[MOST_RUN_DESCRIPTORS];
  while (receiveRun(socket, fds, wanted)) {
    KeeperReport record;
    if (!placeFiles(k, fds + 3)) {
      record = k.failure();
    } else {
      record = runOnce(k, fds, fds + 3 + placed + taken, cpuBefore);
      if (record.kind == KeeperReport::Kind::ended) {
        record.takenFiles = takeFiles(plan, fds + 3 + placed);
      }
    }
    for (std::size_t i = 0; i < wanted; ++i) ::close(fds[i]);
    // The run's files go before the report, so that their memory is no
    // longer charged when the next run's is counted. A box that cannot be
    // given back clean ends with its report, and then says why.
    const bool clean = refreshScratch(k, scratch);
    const KeeperReport unclean = clean ? KeeperReport() : k.failure();
    k.send(record);
    if (!clean) k.send(unclean);
    if (!clean || record.kind == KeeperReport::Kind::setupFailed) break;
  }
  ::_exit(0);
}

}  // namespace sandbox
