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
// Keeper. It leaves the judge's session keyring for an empty one of its
// own, holds the trees the box shows (open_tree, as the judge's user,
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
// takes an IPC namespace and a session keyring of its own, empties the
// box's user keyrings, takes the streams as 0, 1 and 2 (every other
// descriptor closes at exec), the environment it was given and its limits,
// can gain no privilege, and execs. When the program ends the keeper kills
// every process of the box (kill(-1) from PID 1 reaches the box alone),
// reaps them, copies out the run's taken files, mounts afresh each tmpfs
// the run changed, and reports. A change is told from a fingerprint of each
// tmpfs taken when it was fresh: its use in blocks and files, and the
// mode, owner, link count, times and extended attributes of its folders.
//
// End. A keeper killed from outside takes the box with it: the kernel kills
// a PID namespace whose first process died. It also dies with the thread
// that made it, and when its socket closes.
#include "sandbox/box.h"

#include <dirent.h>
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
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/posix/folder_entries.h"
#include "platform/posix/posix_errors.h"
#include "sandbox/cgroup.h"
#include "sandbox/cpu_time.h"
#include "sandbox/keeper_report.h"

namespace sandbox {

using platform::errnoText;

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
// Each tmpfs of the box holds at most this many files unless told: enough
// for any program, few enough that emptying it is quick.
constexpr std::uint64_t DEFAULT_SCRATCH_FILES = 4096;
constexpr std::uint64_t DEFAULT_SCRATCH_BYTES = 64u << 20;
// The descriptors one run may be handed: three streams and the files.
constexpr std::size_t MOST_RUN_DESCRIPTORS = 16;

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

// Everything the keeper and the program use, made before the clone.
struct Prepared {
  std::vector<Shown> shown;
  std::vector<std::string> folders;  // to make under the new root, parents first
  std::vector<std::pair<std::string, std::string>> links;  // target path, link text
  std::string scratchOptions;                              // tmpfs options of /tmp and /dev/shm
  std::string dev, shm, proc, tmp;                         // the box's own, under the new root
  std::vector<std::pair<std::string, std::string>> deviceLinks;  // likewise
  std::string workingDirectory;
  bool scratchWork = false;
  std::string workTarget;   // the scratch working folder under the new root
  std::string workOptions;  // its tmpfs options
  bool workUnderTmp = false;
  std::vector<std::string> placedPaths, takenPaths;  // in the box
  std::uint64_t takenBytes = 0;                      // the most taken of a file; 0: all
  std::string program;
  std::vector<std::string> argumentStrings;
  std::vector<char*> argv;
  std::vector<std::string> environmentStrings;
  std::vector<char*> envp;
  std::size_t cgroupJoinCount = 0;
  // What the keeper makes again when it gives the box a fresh /tmp: the
  // folders under it leading to shown trees (as the box sees them, parents
  // first) and the shown trees that lie under it.
  std::vector<std::string> tmpFolders;
  std::vector<std::size_t> tmpShown;
  // The fingerprints of /tmp and the folders in it, /dev/shm and the
  // working folder, made room for here: the keeper allocates nothing.
  std::vector<Fingerprint> tmpFolderPrints;
  Fingerprint tmpPrint, shmPrint, workPrint;
  // The program's stack while it shares the keeper's memory.
  std::vector<char> programStack;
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
    const std::string& work = request.workingDirectory;
    bool clash = work[0] != '/' || work == "/" || shownAlready(work) || work == "/tmp" ||
                 work == "/proc" || isUnder(work, "/dev") || isUnder(work, "/proc");
    for (const Shown& shown : prepared.shown) clash = clash || isUnder(work, shown.source);
    if (clash) {
      failure = "cannot make " + work + " the box's working folder";
      return false;
    }
    if (request.scratchWorkingDirectory) {
      addFolders(prepared, work + "/");
      prepared.scratchWork = true;
      prepared.workTarget = std::string(ROOT) + work;
      prepared.workUnderTmp = isUnder(work, "/tmp");
    } else {
      show(prepared, work, true, true, false);
    }
  }
  for (const std::vector<std::string>* names : {&request.placedFiles, &request.takenFiles}) {
    for (const std::string& name : *names) {
      if (request.workingDirectory.empty() || name.empty() || name == "." || name == ".." ||
          name.find('/') != std::string::npos) {
        failure = "cannot put " + name + " in the box's working folder";
        return false;
      }
      (names == &request.placedFiles ? prepared.placedPaths : prepared.takenPaths)
          .push_back(request.workingDirectory + "/" + name);
    }
  }
  if (3 + prepared.placedPaths.size() + prepared.takenPaths.size() + request.cgroupJoinCount >
      MOST_RUN_DESCRIPTORS) {
    failure = "too many files for the box's working folder";
    return false;
  }
  prepared.takenBytes = request.outputBytes > 0 ? request.outputBytes + 1 : 0;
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
  const std::uint64_t scratch =
      request.scratchBytes > 0 ? request.scratchBytes : DEFAULT_SCRATCH_BYTES;
  const std::uint64_t files =
      request.scratchFiles > 0 ? request.scratchFiles : DEFAULT_SCRATCH_FILES;
  const std::string bounds =
      ",size=" + std::to_string(scratch) + ",nr_inodes=" + std::to_string(files);
  prepared.scratchOptions = "mode=1777" + bounds;
  prepared.workOptions = "mode=0755" + bounds;
  prepared.workingDirectory = request.workingDirectory.empty() ? "/" : request.workingDirectory;
  prepared.program = request.program;
  prepared.argumentStrings.push_back(request.program);
  prepared.argumentStrings.insert(prepared.argumentStrings.end(), request.arguments.begin(),
                                  request.arguments.end());
  for (std::string& argument : prepared.argumentStrings) prepared.argv.push_back(argument.data());
  prepared.argv.push_back(nullptr);
  prepared.environmentStrings = request.environment;
  for (std::string& entry : prepared.environmentStrings) prepared.envp.push_back(entry.data());
  prepared.envp.push_back(nullptr);
  prepared.cgroupJoinCount = request.cgroupJoinCount;
  const std::string rootTmp = std::string(ROOT) + "/tmp/";
  for (const std::string& folder : prepared.folders) {
    if (folder.starts_with(rootTmp)) prepared.tmpFolders.push_back(folder.substr(strlen(ROOT)));
  }
  for (std::size_t i = 0; i < prepared.shown.size(); ++i) {
    if (prepared.shown[i].source.starts_with("/tmp/")) prepared.tmpShown.push_back(i);
  }
  prepared.tmpFolderPrints.resize(prepared.tmpFolders.size());
  prepared.programStack.resize(64 * 1024);
  if (request.cpuSeconds > 0) prepared.cpu = cpuBackstop(request.cpuSeconds);
  // An output of exactly the limit is within it: one byte more is not.
  if (request.outputBytes > 0) prepared.output = {request.outputBytes + 1, request.outputBytes + 1};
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

bool mountWork(const Prepared& prepared, const char* path) {
  const char* options = prepared.workOptions.c_str();
  return ::mount("tmpfs", path, "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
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
  if (prepared.scratchWork && !mountWork(prepared, prepared.workTarget.c_str())) {
    setupFailed(socket, BoxStep::systemFiles);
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
              nullptr) != 0) {
    setupFailed(socket, BoxStep::enterRoot);
  }
  // The keeper's own folder is the root, so that it holds no tmpfs of the
  // box once that is mounted afresh: a file system still held is not freed.
}

// The keyrings a program may reach without a key id: its own session
// keyring is new, and the box user's keyrings, which live as long as the
// box's user namespace, are emptied, so that no key passes from run to run.
int freshKeyrings() {
  if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0) {
    return errno == ENOSYS ? 0 : errno;  // a kernel without keys has none to pass
  }
  for (const long keyring : {long{KEY_SPEC_USER_KEYRING}, long{KEY_SPEC_USER_SESSION_KEYRING}}) {
    if (::syscall(SYS_keyctl, KEYCTL_CLEAR, keyring) < 0) return errno;
  }
  const long persistent =
      ::syscall(SYS_keyctl, KEYCTL_GET_PERSISTENT, -1L, long{KEY_SPEC_SESSION_KEYRING});
  if (persistent >= 0 && ::syscall(SYS_keyctl, KEYCTL_CLEAR, persistent) < 0) return errno;
  return 0;
}

// What the program's start shares with the keeper while the keeper waits.
struct ProgramStart {
  const Prepared* prepared;
  const int* streams;
  const int* joins;  // the cgroup's procs files
  int reportFd;      // where a copy of the keeper's memory says why it could not start; or -1
  int error;         // set by the program when it could not start
};

// In the program before its exec: system calls on prepared data only.
int startProgram(void* argument) {
  ProgramStart& start = *static_cast<ProgramStart*>(argument);
  const Prepared& prepared = *start.prepared;
  const auto failed = [&](int error) {
    start.error = error;
    if (start.reportFd >= 0) {
      ssize_t ignored = ::write(start.reportFd, &error, sizeof error);
      (void)ignored;
    }
    ::_exit(127);
  };
  if (const int error = BoxCgroup::joinSelf(start.joins, prepared.cgroupJoinCount)) failed(error);
  // An IPC namespace of the run's own dies with its last process, and every
  // shared memory segment, semaphore and message queue in it.
  if (::unshare(CLONE_NEWIPC) != 0) failed(errno);
  if (const int error = freshKeyrings()) failed(error);
  if (::chdir(prepared.workingDirectory.c_str()) != 0) failed(errno);
  // Each stream to its place; they arrived close-on-exec, which dup2 clears
  // on the copy.
  for (int i = 0; i < 3; ++i) {
    if (::dup2(start.streams[i], i) < 0) failed(errno);
  }
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  ::setrlimit(RLIMIT_CPU, &prepared.cpu);
  ::setrlimit(RLIMIT_FSIZE, &prepared.output);
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  ::execve(prepared.program.c_str(), prepared.argv.data(), prepared.envp.data());
  failed(errno);
  return 127;
}

// Starts the program; its pid, or -1 with errno. It shares the keeper's
// memory until it has exec'd, so that no page table is copied, and the
// keeper waits till then. Not fork(3): its handlers take locks of the
// judge's, which another of its threads may have held when the keeper was
// cloned, and never lets go of in the keeper's copy.
pid_t startProgramOf(Prepared& prepared, const int streams[3], const int joins[], int& startError) {
  ProgramStart start{&prepared, streams, joins, -1, 0};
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
  char* top = prepared.programStack.data() + prepared.programStack.size();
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
bool placeFiles(const Prepared& prepared, const int fds[]) {
  for (std::size_t i = 0; i < prepared.placedPaths.size(); ++i) {
    const int to = ::open(prepared.placedPaths[i].c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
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
std::int32_t takeFiles(const Prepared& prepared, const int fds[]) {
  std::int32_t taken = 0;
  for (std::size_t i = 0; i < prepared.takenPaths.size(); ++i) {
    const int from =
        ::open(prepared.takenPaths[i].c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) continue;
    struct stat info;
    if (::fstat(from, &info) == 0 && S_ISREG(info.st_mode) &&
        copyAll(from, fds[i], prepared.takenBytes)) {
      taken |= std::int32_t{1} << i;
    }
    ::close(from);
  }
  return taken;
}

// The box's /tmp, /dev/shm and scratch working folder, given back as they
// were made between runs. A file system a run left as its fingerprint says
// is left alone: mounting it afresh would cost every run.
struct Scratch {
  int held[MOST_TREES];  // the shown trees under /tmp, as O_PATH descriptors
  std::size_t count = 0;
};

bool holdScratch(const Prepared& prepared, Scratch& scratch) {
  scratch.count = 0;
  for (std::size_t index : prepared.tmpShown) {
    const int fd = ::open(prepared.shown[index].source.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    scratch.held[scratch.count++] = fd;
  }
  return true;
}

// Whether a folder of /tmp is the scratch working folder, which has a
// fingerprint of its own.
bool isWork(const Prepared& prepared, const std::string& folder) {
  return prepared.scratchWork && folder == prepared.workingDirectory;
}

// The fingerprints of each tmpfs as it is now: when it is fresh.
bool printTmp(Prepared& prepared) {
  for (std::size_t i = 0; i < prepared.tmpFolders.size(); ++i) {
    if (isWork(prepared, prepared.tmpFolders[i])) continue;
    if (!takeFingerprint(prepared.tmpFolders[i].c_str(), false, prepared.tmpFolderPrints[i])) {
      return false;
    }
  }
  return takeFingerprint("/tmp", true, prepared.tmpPrint);
}

bool printWork(Prepared& prepared) {
  return !prepared.scratchWork ||
         takeFingerprint(prepared.workingDirectory.c_str(), true, prepared.workPrint);
}

bool tmpUnchanged(const Prepared& prepared) {
  for (std::size_t i = 0; i < prepared.tmpFolders.size(); ++i) {
    if (isWork(prepared, prepared.tmpFolders[i])) continue;
    if (!unchanged(prepared.tmpFolders[i].c_str(), false, prepared.tmpFolderPrints[i])) {
      return false;
    }
  }
  return unchanged("/tmp", true, prepared.tmpPrint);
}

bool renewWork(Prepared& prepared) {
  const char* work = prepared.workingDirectory.c_str();
  return ::umount2(work, MNT_DETACH) == 0 && mountWork(prepared, work) && printWork(prepared);
}

bool renewTmp(Prepared& prepared, Scratch& scratch) {
  // The trees shown under /tmp go with it: copies of them are taken first
  // and shown again in the new one.
  int copies[MOST_TREES];
  for (std::size_t i = 0; i < scratch.count; ++i) {
    copies[i] = ::open_tree(scratch.held[i], "",
                            OPEN_TREE_CLONE | OPEN_TREE_CLOEXEC | AT_EMPTY_PATH | AT_RECURSIVE);
    if (copies[i] < 0) {
      for (std::size_t k = 0; k < i; ++k) ::close(copies[k]);
      return false;
    }
  }
  if (::umount2("/tmp", MNT_DETACH) != 0 || !mountTmp(prepared, "/tmp")) return false;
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
  // The working folder's tmpfs went with the old /tmp when it lay under it.
  if (prepared.workUnderTmp &&
      (!mountWork(prepared, prepared.workingDirectory.c_str()) || !printWork(prepared))) {
    return false;
  }
  return holdScratch(prepared, scratch) && printTmp(prepared);
}

bool refreshScratch(Prepared& prepared, Scratch& scratch) {
  if (!unchanged("/dev/shm", true, prepared.shmPrint) &&
      (::umount2("/dev/shm", MNT_DETACH) != 0 || !mountShm(prepared, "/dev/shm") ||
       !takeFingerprint("/dev/shm", true, prepared.shmPrint))) {
    return false;
  }
  if (!tmpUnchanged(prepared)) {
    if (!renewTmp(prepared, scratch)) return false;
    if (prepared.workUnderTmp) return true;
  }
  if (prepared.scratchWork &&
      !unchanged(prepared.workingDirectory.c_str(), true, prepared.workPrint)) {
    return renewWork(prepared);
  }
  return true;
}

KeeperReport runOnce(Prepared& prepared, const int streams[3], const int joins[],
                     std::int64_t& cpuBefore, int socket) {
  KeeperReport record;
  int startError = 0;
  const pid_t program = startProgramOf(prepared, streams, joins, startError);
  if (program < 0) {
    record.kind = KeeperReport::Kind::setupFailed;
    record.step = BoxStep::startSolution;
    record.error = errno;
    return record;
  }
  if (startError != 0) {
    record.kind = KeeperReport::Kind::notStarted;
    record.error = startError;
    record.step = BoxStep::startSolution;
  } else {
    // The program has exec'd: from here on the time is the solution's.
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

// Closes every descriptor but 0, 1, 2 and the socket: the
// keeper never execs, so a descriptor the judge's other threads had open at
// the clone (the end of a pipe another run waits on, say) would otherwise
// stay open as long as the box.
void closeInherited(int socket) {
  // The judge's own standard streams are no business of the box's either.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  }
  const auto kept = static_cast<unsigned>(socket);
  if (kept > 3) ::syscall(SYS_close_range, 3u, kept - 1, 0u);
  ::syscall(SYS_close_range, kept + 1, ~0u, 0u);
}

[[noreturn]] void keep(Prepared& prepared, int socket) {
  closeInherited(socket);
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
  // The judge's session keyring, and every key it holds, stays behind: the
  // keeper was cloned holding it.
  if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 && errno != ENOSYS) {
    setupFailed(socket, BoxStep::ownKeyring);
  }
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
  if (!holdScratch(prepared, scratch) || !printTmp(prepared) || !printWork(prepared) ||
      !takeFingerprint("/dev/shm", true, prepared.shmPrint)) {
    setupFailed(socket, BoxStep::systemFiles);
  }
  KeeperReport ready;
  ready.kind = KeeperReport::Kind::ready;
  send(socket, ready);

  std::int64_t cpuBefore = 0;
  const std::size_t placed = prepared.placedPaths.size();
  const std::size_t taken = prepared.takenPaths.size();
  const std::size_t wanted = 3 + placed + taken + prepared.cgroupJoinCount;
  int fds[MOST_RUN_DESCRIPTORS];
  while (receiveRun(socket, fds, wanted)) {
    KeeperReport record;
    if (!placeFiles(prepared, fds + 3)) {
      record.kind = KeeperReport::Kind::setupFailed;
      record.step = BoxStep::placeFiles;
      record.error = errno;
    } else {
      record = runOnce(prepared, fds, fds + 3 + placed + taken, cpuBefore, socket);
      if (record.kind == KeeperReport::Kind::ended) {
        record.takenFiles = takeFiles(prepared, fds + 3 + placed);
      }
    }
    for (std::size_t i = 0; i < wanted; ++i) ::close(fds[i]);
    // The run's files go before the report, so that their memory is no
    // longer charged when the next run's is counted. A box that cannot be
    // given back clean ends with its report.
    const bool clean = refreshScratch(prepared, scratch);
    send(socket, record);
    if (!clean || record.kind == KeeperReport::Kind::setupFailed) break;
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
  int error = ::fchown(fd, NOBODY, NOBODY) == 0 ? 0 : errno;
  if (error == 0) {
    const int listing = platform::forEachEntry(entries, [&](const dirent& entry) {
      if (::fchownat(fd, entry.d_name, NOBODY, NOBODY, AT_SYMLINK_NOFOLLOW) == 0) return true;
      error = errno;
      return false;
    });
    if (error == 0) error = listing;
  }
  ::closedir(entries);
  if (error != 0) failure = "cannot give " + folder + " to the box's user: " + errnoText(error);
  return error == 0;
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

bool Box::begin(const std::vector<int>& descriptors, std::string& failure) {
  if (!alive()) {
    failure = "the box is gone";
    return false;
  }
  if (descriptors.size() < 3 || descriptors.size() > MOST_RUN_DESCRIPTORS) {
    failure = "cannot hand the box " + std::to_string(descriptors.size()) + " descriptors";
    return false;
  }
  char byte = 1;
  iovec part{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(MOST_RUN_DESCRIPTORS * sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = CMSG_SPACE(descriptors.size() * sizeof(int));
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(descriptors.size() * sizeof(int));
  std::memcpy(CMSG_DATA(header), descriptors.data(), descriptors.size() * sizeof(int));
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

}  // namespace sandbox
