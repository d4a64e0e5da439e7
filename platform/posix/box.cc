// Theory of operation
//
// Prepare (this process). Every path, argument and mount the box needs is
// laid out as C strings before the clone: the clone's child shares nothing
// with this process's threads, so it may not allocate, and it only reads
// what is prepared here.
//
// Clone. One clone(2) makes the keeper in new user, PID, mount, network, IPC
// and UTS namespaces. It waits on the socket while this process maps the
// box's user (inside uid and gid BOX_ID; outside this process's own user, or
// nobody when this process is root).
//
// Keeper. It holds the trees the box shows (open_tree, as the judge's user,
// before anything is covered) with their attributes set (read-only, nosuid,
// nodev), takes the box's user, which keeps its capabilities inside the
// box's namespaces (the user it leaves was no root there), mounts an empty
// tmpfs as the box's root over /tmp, moves the trees in at their own paths,
// adds /dev, /proc and /tmp of its own, enters the root with pivot_root, and
// says it is ready.
//
// Runs. Each run's standard streams come over the socket. The keeper starts
// the program as vfork(2) would, sharing its memory until the exec; it
// joins the cgroup, takes the streams as 0, 1 and 2
// (every other descriptor closes at exec), takes its limits, can gain no
// privilege, and execs. An exec that fails comes back over a close-on-exec
// pipe. When the program ends the keeper kills every process of the box
// (kill(-1) from PID 1 reaches the box alone), reaps them, gives the box a
// fresh /tmp and /dev/shm when they were used, and reports.
//
// End. A keeper killed from outside takes the box with it: the kernel kills
// a PID namespace whose first process died. It also dies with the thread
// that made it, and when its socket closes.
#include "platform/posix/box.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/keeper_report.h"
#include "platform/posix/cgroup.h"
#include "platform/posix/cpu_time.h"
#include "platform/posix/posix_errors.h"

extern char** environ;

namespace platform {
namespace {

// The box's user and group, inside its user namespace.
constexpr unsigned BOX_ID = 1000;
// Whom the box's user is outside when this process is root: a user that
// owns nothing.
constexpr unsigned NOBODY = 65534;
// The box's root is mounted over this folder, which every Linux system has,
// once the trees it shows are held.
constexpr const char* ROOT = "/tmp";

// System folders the box shows read-only, where the machine has them. A
// top-level symbolic link (/bin -> usr/bin) is made again in the box.
constexpr const char* SYSTEM_PATHS[] = {"/usr",   "/bin",    "/sbin", "/lib", "/lib32",
                                        "/lib64", "/libx32", "/etc",  "/opt"};
constexpr const char* DEVICES[] = {"null", "zero", "full", "random", "urandom"};

bool isUnder(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// One tree of the machine shown in the box.
struct Shown {
  std::string source;  // where it is on the machine
  std::string target;  // where it goes under the new root, before entering it
  bool folder = true;  // a folder, or a file
  bool writable = false;
  bool device = false;  // a device node keeps its devices usable
};

// Everything the keeper and the program use, made before the clone.
struct Prepared {
  std::vector<Shown> shown;
  std::vector<std::string> folders;  // to make under the new root, parents first
  std::vector<std::pair<std::string, std::string>> links;  // target path, link text
  std::string scratchOptions;                              // tmpfs options of /tmp and /dev/shm
  std::string dev, shm, proc, tmp;                         // the box's own, under the new root
  std::vector<std::pair<std::string, std::string>> deviceLinks;  // likewise
  std::string workingDirectory;
  std::string program;
  std::vector<std::string> argumentStrings;
  std::vector<char*> argv;
  std::vector<int> cgroupJoinFds;
  // What the keeper makes again when it gives the box a fresh /tmp: the
  // folders under it leading to shown trees (as the box sees them, parents
  // first) and the shown trees that lie under it.
  std::vector<std::string> tmpFolders;
  std::vector<std::size_t> tmpShown;
  rlimit cpu{RLIM_INFINITY, RLIM_INFINITY};
  rlimit output{RLIM_INFINITY, RLIM_INFINITY};
};

// Adds the folders leading to path (under the new root), parents first.
void addFolders(Prepared& prepared, const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = std::string(ROOT) + path.substr(0, slash);
    bool known = false;
    for (const std::string& made : prepared.folders) known = known || made == folder;
    if (!known) prepared.folders.push_back(folder);
  }
}

void show(Prepared& prepared, const std::string& path, bool folder, bool writable, bool device) {
  addFolders(prepared, path);
  if (folder) addFolders(prepared, path + "/");
  prepared.shown.push_back({path, std::string(ROOT) + path, folder, writable, device});
}

bool prepare(const BoxSettings& request, Prepared& prepared, std::string& failure) {
  std::vector<std::string> systemFolders;
  for (const char* path : SYSTEM_PATHS) {
    struct stat info;
    if (::lstat(path, &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      char text[4096];
      const ssize_t n = ::readlink(path, text, sizeof text - 1);
      if (n <= 0) continue;
      prepared.links.emplace_back(std::string(ROOT) + path,
                                  std::string(text, static_cast<std::size_t>(n)));
    } else if (S_ISDIR(info.st_mode)) {
      show(prepared, path, true, false, false);
      systemFolders.push_back(path);
    }
  }
  const auto shownAlready = [&](const std::string& path) {
    for (const std::string& folder : systemFolders) {
      if (isUnder(path, folder)) return true;
    }
    return false;
  };
  // The program and the other paths, unless a system folder shows them.
  std::vector<std::string> extra = request.readOnlyPaths;
  extra.insert(extra.begin(), request.program);
  for (const std::string& given : extra) {
    // Shown where its links lead: a link itself would lead nowhere in the box.
    char resolved[PATH_MAX];
    if (!::realpath(given.c_str(), resolved)) {
      failure = "cannot show " + given + " in the box: " + errnoText(errno);
      return false;
    }
    const std::string path = resolved;
    if (shownAlready(path)) continue;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
      failure = "cannot show " + path + " in the box: " + errnoText(errno);
      return false;
    }
    show(prepared, path, S_ISDIR(info.st_mode), false, false);
  }
  if (!request.workingDirectory.empty()) {
    if (request.workingDirectory[0] != '/' || shownAlready(request.workingDirectory)) {
      failure = "cannot make " + request.workingDirectory + " the box's working folder";
      return false;
    }
    show(prepared, request.workingDirectory, true, true, false);
  }
  prepared.dev = std::string(ROOT) + "/dev";
  prepared.shm = prepared.dev + "/shm";
  prepared.proc = std::string(ROOT) + "/proc";
  prepared.tmp = std::string(ROOT) + "/tmp";
  for (const char* name : {"fd", "stdin", "stdout", "stderr"}) {
    const std::string fd = std::string_view(name) == "fd"       ? ""
                           : std::string_view(name) == "stdin"  ? "/0"
                           : std::string_view(name) == "stdout" ? "/1"
                                                                : "/2";
    prepared.deviceLinks.emplace_back(prepared.dev + "/" + name, "/proc/self/fd" + fd);
  }
  for (const char* device : DEVICES) {
    prepared.shown.push_back(
        {std::string("/dev/") + device, std::string(ROOT) + "/dev/" + device, false, true, true});
  }
  const std::uint64_t scratch = request.scratchBytes > 0 ? request.scratchBytes : 64u << 20;
  prepared.scratchOptions = "mode=1777,size=" + std::to_string(scratch);
  prepared.workingDirectory = request.workingDirectory.empty() ? "/" : request.workingDirectory;
  prepared.program = request.program;
  prepared.argumentStrings.push_back(request.program);
  prepared.argumentStrings.insert(prepared.argumentStrings.end(), request.arguments.begin(),
                                  request.arguments.end());
  for (std::string& argument : prepared.argumentStrings) prepared.argv.push_back(argument.data());
  prepared.argv.push_back(nullptr);
  prepared.cgroupJoinFds = request.cgroupJoinFds;
  const std::string rootTmp = std::string(ROOT) + "/tmp/";
  for (const std::string& folder : prepared.folders) {
    if (folder.starts_with(rootTmp)) prepared.tmpFolders.push_back(folder.substr(strlen(ROOT)));
  }
  for (std::size_t i = 0; i < prepared.shown.size(); ++i) {
    if (prepared.shown[i].source.starts_with("/tmp/")) prepared.tmpShown.push_back(i);
  }
  if (request.cpuSeconds > 0) prepared.cpu = cpuBackstop(request.cpuSeconds);
  if (request.outputBytes > 0) prepared.output = {request.outputBytes, request.outputBytes};
  return true;
}

// --- In the keeper and the program: system calls on prepared data only. ---

void send(int socket, const KeeperReport& record) {
  unsigned char bytes[KEEPER_REPORT_SIZE];
  encodeKeeperReport(record, bytes);
  ssize_t ignored = ::send(socket, bytes, sizeof bytes, MSG_NOSIGNAL);
  (void)ignored;
}

[[noreturn]] void setupFailed(int socket, BoxStep step) {
  KeeperReport record;
  record.kind = KeeperReport::Kind::setupFailed;
  record.step = step;
  record.error = errno;
  send(socket, record);
  ::_exit(1);
}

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
// new root covers ROOT, where the working folder may lie.
constexpr std::size_t MOST_TREES = 64;
std::size_t holdTrees(const Prepared& prepared, int trees[], int socket) {
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    setupFailed(socket, BoxStep::privateMounts);
  }
  if (prepared.shown.size() > MOST_TREES) {
    errno = E2BIG;
    setupFailed(socket, BoxStep::showPath);
  }
  for (std::size_t i = 0; i < prepared.shown.size(); ++i) {
    const Shown& shown = prepared.shown[i];
    trees[i] = ::open_tree(AT_FDCWD, shown.source.c_str(),
                           OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_RECURSIVE);
    if (trees[i] < 0) setupFailed(socket, BoxStep::showPath);
    mount_attr attributes{};
    attributes.attr_set = MOUNT_ATTR_NOSUID | (shown.writable ? 0 : MOUNT_ATTR_RDONLY) |
                          (shown.device ? MOUNT_ATTR_NOEXEC : MOUNT_ATTR_NODEV);
    if (::mount_setattr(trees[i], "", AT_EMPTY_PATH | AT_RECURSIVE, &attributes,
                        sizeof attributes) != 0) {
      setupFailed(socket, BoxStep::showPath);
    }
  }
  return prepared.shown.size();
}

// The box's /tmp and /dev/shm, empty: when the keeper makes the root, and
// again between runs.
bool mountTmp(const Prepared& prepared, const char* path) {
  const char* options = prepared.scratchOptions.c_str();
  return ::mount("tmpfs", path, "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
}

bool mountShm(const Prepared& prepared, const char* path) {
  const char* options = prepared.scratchOptions.c_str();
  return ::mount("tmpfs", path, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options) == 0;
}

// Builds the box's root over ROOT from the held trees and enters it. Done as
// the box's user: what it makes in the box's own file systems is the box's.
void buildRoot(const Prepared& prepared, const int trees[], std::size_t count, int socket) {
  if (::mount("tmpfs", ROOT, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") != 0) {
    setupFailed(socket, BoxStep::newRoot);
  }
  // /dev, /proc and /tmp first: the working folder may lie under /tmp, and
  // must be shown inside the box's own.
  if (::mkdir(prepared.dev.c_str(), 0755) != 0 || ::mkdir(prepared.proc.c_str(), 0555) != 0 ||
      ::mkdir(prepared.tmp.c_str(), 01777) != 0 ||
      ::mount("tmpfs", prepared.dev.c_str(), "tmpfs", MS_NOSUID | MS_NOEXEC,
              "mode=0755,size=64k") != 0 ||
      ::mkdir(prepared.shm.c_str(), 01777) != 0 || !mountTmp(prepared, prepared.tmp.c_str()) ||
      !mountShm(prepared, prepared.shm.c_str()) ||
      ::mount("proc", prepared.proc.c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) !=
          0) {
    setupFailed(socket, BoxStep::systemFiles);
  }
  for (const auto& [path, text] : prepared.deviceLinks) {
    if (::symlink(text.c_str(), path.c_str()) != 0) setupFailed(socket, BoxStep::systemFiles);
  }
  for (const std::string& folder : prepared.folders) {
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      setupFailed(socket, BoxStep::newRoot);
    }
  }
  for (const auto& [path, text] : prepared.links) {
    if (::symlink(text.c_str(), path.c_str()) != 0) setupFailed(socket, BoxStep::newRoot);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Shown& shown = prepared.shown[i];
    if (!shown.folder && !makeFile(shown.target.c_str())) setupFailed(socket, BoxStep::showPath);
    if (::move_mount(trees[i], "", AT_FDCWD, shown.target.c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0) {
      setupFailed(socket, BoxStep::showPath);
    }
    ::close(trees[i]);
  }
  // The root's own folders and /dev are fixed from now on.
  if (::mount(nullptr, prepared.dev.c_str(), nullptr,
              MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NOEXEC, nullptr) != 0 ||
      ::chdir(ROOT) != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0 ||
      ::umount2(".", MNT_DETACH) != 0 || ::chdir("/") != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV,
              nullptr) != 0 ||
      ::chdir(prepared.workingDirectory.c_str()) != 0) {
    setupFailed(socket, BoxStep::enterRoot);
  }
}

[[noreturn]] void failToStart(int execFd) {
  const int error = errno;
  ssize_t ignored = ::write(execFd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

[[noreturn]] void runProgram(const Prepared& prepared, const int streams[3], int execFd) {
  if (const int error = BoxCgroup::joinSelf(prepared.cgroupJoinFds)) {
    errno = error;
    failToStart(execFd);
  }
  // Each stream to its place; they arrived close-on-exec, which dup2 clears
  // on the copy.
  for (int i = 0; i < 3; ++i) {
    if (::dup2(streams[i], i) < 0) failToStart(execFd);
  }
  // execFd is close-on-exec already, like everything above 2 from now on.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::setrlimit(RLIMIT_CPU, &prepared.cpu);
  ::setrlimit(RLIMIT_FSIZE, &prepared.output);
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  ::execve(prepared.program.c_str(), prepared.argv.data(), environ);
  failToStart(execFd);
}

// Takes one run's streams from the socket; false when the judge is done.
bool receiveRun(int socket, int streams[3]) {
  char byte;
  iovec part{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))];
  for (;;) {
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    int count = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      const std::size_t fds = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      const int* received = reinterpret_cast<const int*>(CMSG_DATA(header));
      for (std::size_t i = 0; i < fds; ++i) {
        if (count < 3) {
          streams[count++] = received[i];
        } else {
          ::close(received[i]);
        }
      }
    }
    if (count == 3) return true;
    for (int i = 0; i < count; ++i) ::close(streams[i]);
  }
}

// The box's /tmp and /dev/shm, given back empty between runs. A file
// system that holds what it held when the box was made is left alone.
struct Scratch {
  struct statfs tmp {};
  struct statfs shm {};
  int held[MOST_TREES];  // the shown trees under /tmp, as O_PATH descriptors
  std::size_t count = 0;
};

bool sameUse(const struct statfs& a, const struct statfs& b) {
  return a.f_files - a.f_ffree == b.f_files - b.f_ffree &&
         a.f_blocks - a.f_bfree == b.f_blocks - b.f_bfree;
}

bool holdScratch(const Prepared& prepared, Scratch& scratch) {
  scratch.count = 0;
  for (std::size_t index : prepared.tmpShown) {
    const int fd = ::open(prepared.shown[index].source.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    scratch.held[scratch.count++] = fd;
  }
  return ::statfs("/tmp", &scratch.tmp) == 0 && ::statfs("/dev/shm", &scratch.shm) == 0;
}

bool refreshScratch(const Prepared& prepared, Scratch& scratch) {
  struct statfs now;
  if (::statfs("/dev/shm", &now) != 0) return false;
  if (!sameUse(now, scratch.shm) &&
      (::umount2("/dev/shm", MNT_DETACH) != 0 || !mountShm(prepared, "/dev/shm"))) {
    return false;
  }
  if (::statfs("/tmp", &now) != 0) return false;
  if (sameUse(now, scratch.tmp)) return true;
  // The trees shown under /tmp go with it: copies of them are taken first
  // and shown again in the new one.
  int copies[MOST_TREES];
  for (std::size_t i = 0; i < scratch.count; ++i) {
    copies[i] = ::open_tree(scratch.held[i], "",
                            OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_EMPTY_PATH | AT_RECURSIVE);
    if (copies[i] < 0) return false;
  }
  if (::umount2("/tmp", MNT_DETACH) != 0 || !mountTmp(prepared, "/tmp")) {
    return false;
  }
  for (const std::string& folder : prepared.tmpFolders) {
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  for (std::size_t i = 0; i < scratch.count; ++i) {
    const Shown& shown = prepared.shown[prepared.tmpShown[i]];
    if (!shown.folder && !makeFile(shown.source.c_str())) return false;
    if (::move_mount(copies[i], "", AT_FDCWD, shown.source.c_str(), MOVE_MOUNT_F_EMPTY_PATH) != 0) {
      return false;
    }
    ::close(copies[i]);
  }
  for (std::size_t i = 0; i < scratch.count; ++i) ::close(scratch.held[i]);
  // The keeper's folder went with the old /tmp when the working folder lay
  // under it.
  return holdScratch(prepared, scratch) && ::chdir(prepared.workingDirectory.c_str()) == 0;
}

// Starts the program, which returns here only at its exec or its end. Not
// fork(3): its handlers take locks of the judge's, which another of its
// threads may have held when the keeper was cloned, and never lets go of in
// the keeper's copy. Nor a copy of the keeper at all: the keeper holds a
// copy of the whole judge's memory, which a fork would copy the page tables
// of, once a run, only for the exec to throw them away. The program shares
// the keeper's memory until its exec, on a stack in this frame, while the
// keeper waits.
pid_t startProgram(const Prepared& prepared, const int streams[3], const int execPipe[2]) {
#ifdef KIT_SANITIZED
  // The sanitizers take a stack of the child's own for a stack overflow and
  // say so on standard error: a copy keeps them quiet.
  const auto program =
      static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr));
  if (program == 0) {
    ::close(execPipe[0]);
    runProgram(prepared, streams, execPipe[1]);
  }
  return program;
#else
  struct Start {
    const Prepared* prepared;
    const int* streams;
    const int* execPipe;
  } start{&prepared, streams, execPipe};
  constexpr std::size_t STACK_SIZE = 64 * 1024;
  alignas(64) char stack[STACK_SIZE];
  const auto child = [](void* argument) -> int {
    const Start& given = *static_cast<const Start*>(argument);
    ::close(given.execPipe[0]);
    runProgram(*given.prepared, given.streams, given.execPipe[1]);
  };
  return ::clone(child, stack + STACK_SIZE, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
#endif
}

KeeperReport runOnce(const Prepared& prepared, const int streams[3], std::int64_t& cpuBefore,
                     int socket) {
  KeeperReport record;
  int execPipe[2];
  const pid_t program =
      ::pipe2(execPipe, O_CLOEXEC) == 0 ? startProgram(prepared, streams, execPipe) : -1;
  if (program < 0) {
    record.kind = KeeperReport::Kind::setupFailed;
    record.step = BoxStep::startSolution;
    record.error = errno;
    return record;
  }
  ::close(execPipe[1]);
  int execError = 0;
  ssize_t got;
  do {
    got = ::read(execPipe[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  ::close(execPipe[0]);
  if (got == static_cast<ssize_t>(sizeof execError)) {
    record.kind = KeeperReport::Kind::notStarted;
    record.error = execError;
    record.step = BoxStep::startSolution;
  } else {
    // The pipe closed at the exec: from here on the time is the solution's.
    // Before it, the move into the cgroup can wait on the kernel for tens
    // of milliseconds, which no solution should be charged with.
    KeeperReport started;
    started.kind = KeeperReport::Kind::started;
    send(socket, started);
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
      ::kill(-1, SIGKILL);
    }
  }
  rusage all{};
  ::getrusage(RUSAGE_CHILDREN, &all);
  record.cpuMicroseconds = microsecondsOf(all) - cpuBefore;
  cpuBefore = microsecondsOf(all);
  return record;
}

// Closes every descriptor but 0, 1, 2, the socket and the cgroup's: the
// keeper never execs, so a descriptor the judge's other threads had open at
// the clone (the end of a pipe another run waits on, say) would otherwise
// stay open as long as the box.
void closeInherited(const Prepared& prepared, int socket) {
  constexpr std::size_t MOST_KEPT = 16;
  unsigned kept[MOST_KEPT];
  std::size_t count = 0;
  kept[count++] = static_cast<unsigned>(socket);
  for (int fd : prepared.cgroupJoinFds) {
    if (count < MOST_KEPT && fd > 2) kept[count++] = static_cast<unsigned>(fd);
  }
  // Ascending order, with no allocation.
  for (std::size_t i = 1; i < count; ++i) {
    for (std::size_t j = i; j > 0 && kept[j - 1] > kept[j]; --j) {
      const unsigned swapped = kept[j];
      kept[j] = kept[j - 1];
      kept[j - 1] = swapped;
    }
  }
  // The judge's own standard streams are no business of the box's either.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  }
  unsigned from = 3;
  for (std::size_t i = 0; i < count; ++i) {
    if (kept[i] > from) ::syscall(SYS_close_range, from, kept[i] - 1, 0u);
    if (kept[i] + 1 > from) from = kept[i] + 1;
  }
  ::syscall(SYS_close_range, from, ~0u, 0u);
}

[[noreturn]] void keep(const Prepared& prepared, int socket) {
  closeInherited(prepared, socket);
  defaultSignals();
  // A session of the box's own: kill(0) or a signal to a process group from
  // inside the box reaches no process outside it, the judge's among them.
  ::setsid();
  // It does not outlive the thread of the judge's that made it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
  char go = 0;
  ssize_t got;
  do {
    got = ::recv(socket, &go, 1, 0);
  } while (got < 0 && errno == EINTR);
  if (got != 1) setupFailed(socket, BoxStep::waitForJudge);
  // Nothing of the box may trace the keeper or read its memory. Only now:
  // a process that is not dumpable has its /proc files owned by root, and a
  // judge without root could then not write the user and group maps that
  // come before the go.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  int trees[MOST_TREES];
  const std::size_t count = holdTrees(prepared, trees, socket);
  // Bare system calls: the C library's setresuid(3) would make every thread
  // of the judge's it believes in change with it, under a lock another of
  // them may have held at the clone.
  if (::syscall(SYS_setresgid, BOX_ID, BOX_ID, BOX_ID) != 0 ||
      ::syscall(SYS_setresuid, BOX_ID, BOX_ID, BOX_ID) != 0) {
    setupFailed(socket, BoxStep::becomeBoxUser);
  }
  buildRoot(prepared, trees, count, socket);
  Scratch scratch;
  if (!holdScratch(prepared, scratch)) setupFailed(socket, BoxStep::systemFiles);
  KeeperReport ready;
  ready.kind = KeeperReport::Kind::ready;
  send(socket, ready);

  std::int64_t cpuBefore = 0;
  int streams[3];
  while (receiveRun(socket, streams)) {
    const KeeperReport record = runOnce(prepared, streams, cpuBefore, socket);
    for (int fd : streams) ::close(fd);
    // The run's files in /tmp and /dev/shm go before the report, so that
    // their memory is no longer charged when the next run's is counted. A
    // box that cannot be given back clean ends with its report.
    const bool clean = refreshScratch(prepared, scratch);
    send(socket, record);
    if (!clean) break;
  }
  ::_exit(0);
}

// Writes text whole to a file of /proc/PID.
bool writeProcFile(pid_t pid, const char* name, const std::string& text, std::string& failure) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const bool written =
      fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!written) failure = "cannot write " + path + ": " + errnoText(error);
  return written;
}

// Reads one record from the keeper: none at the end of the socket.
std::optional<KeeperReport> receiveRecord(int socket) {
  char bytes[KEEPER_REPORT_SIZE + 1];
  ssize_t got;
  do {
    got = ::recv(socket, bytes, sizeof bytes, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return std::nullopt;
  return decodeKeeperReport(std::string_view(bytes, static_cast<std::size_t>(got)));
}

}  // namespace

bool giveToBox(const std::string& folder, std::string& failure) {
  if (::geteuid() != 0 || folder.empty()) return true;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  DIR* entries = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!entries) {
    failure = "cannot open " + folder + ": " + errnoText(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  bool given = ::fchown(fd, NOBODY, NOBODY) == 0;
  while (given) {
    errno = 0;
    const dirent* entry = ::readdir(entries);
    if (!entry) {
      given = errno == 0;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    given = ::fchownat(fd, entry->d_name, NOBODY, NOBODY, AT_SYMLINK_NOFOLLOW) == 0;
  }
  if (!given) failure = "cannot give " + folder + " to the box's user: " + errnoText(errno);
  ::closedir(entries);
  return given;
}

std::unique_ptr<Box> Box::start(const BoxSettings& settings, std::string& failure) {
  Prepared prepared;
  if (!prepare(settings, prepared, failure)) return nullptr;
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
    failure = "cannot make a socket: " + errnoText(errno);
    return nullptr;
  }
  const unsigned long flags = CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS | CLONE_NEWNET |
                              CLONE_NEWIPC | CLONE_NEWUTS | SIGCHLD;
  const long pid = ::syscall(SYS_clone, flags, nullptr, nullptr, nullptr, nullptr);
  if (pid == 0) {
    ::close(sockets[0]);
    keep(prepared, sockets[1]);
  }
  const int cloneError = errno;
  ::close(sockets[1]);
  if (pid < 0) {
    ::close(sockets[0]);
    failure = "cannot make the box's namespaces: " + errnoText(cloneError);
    return nullptr;
  }
  std::unique_ptr<Box> box(new Box(static_cast<pid_t>(pid), sockets[0]));
  const unsigned outsideUser = ::geteuid() == 0 ? NOBODY : ::geteuid();
  const unsigned outsideGroup = ::geteuid() == 0 ? NOBODY : ::getegid();
  if (!writeProcFile(box->keeper_, "setgroups", "deny", failure) ||
      !writeProcFile(box->keeper_, "uid_map",
                     std::to_string(BOX_ID) + " " + std::to_string(outsideUser) + " 1", failure) ||
      !writeProcFile(box->keeper_, "gid_map",
                     std::to_string(BOX_ID) + " " + std::to_string(outsideGroup) + " 1", failure)) {
    return nullptr;
  }
  const char go = 1;
  if (::send(box->socket_, &go, 1, MSG_NOSIGNAL) != 1) {
    failure = "cannot start the box's keeper: " + errnoText(errno);
    return nullptr;
  }
  const std::optional<KeeperReport> ready = receiveRecord(box->socket_);
  if (!ready || ready->kind != KeeperReport::Kind::ready) {
    failure = "cannot make the box";
    if (ready && ready->kind == KeeperReport::Kind::setupFailed) {
      failure += ": " + std::string(boxStepName(ready->step)) + ": " + errnoText(ready->error);
    }
    return nullptr;
  }
  return box;
}

Box::~Box() {
  kill();
  if (socket_ >= 0) ::close(socket_);
}

bool Box::begin(const int streams[3], std::string& failure) {
  if (!alive()) {
    failure = "the box is gone";
    return false;
  }
  char byte = 1;
  iovec part{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(3 * sizeof(int));
  std::memcpy(CMSG_DATA(header), streams, 3 * sizeof(int));
  ssize_t sent;
  do {
    sent = ::sendmsg(socket_, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent != 1) {
    failure = "cannot hand the box its run: " + errnoText(errno);
    kill();
    return false;
  }
  return true;
}

std::optional<KeeperReport> Box::nextReport() {
  if (!alive()) return std::nullopt;
  std::optional<KeeperReport> record = receiveRecord(socket_);
  if (!record) kill();
  return record;
}

void Box::kill() {
  if (keeper_ <= 0) return;
  ::kill(keeper_, SIGKILL);
  reap();
}

void Box::reap() {
  int status;
  while (::waitpid(keeper_, &status, 0) < 0 && errno == EINTR) {
  }
  keeper_ = -1;
}

}  // namespace platform
