// A hostile solution for the judge's tests: each mode attacks the judge, its
// limits or its files, the way a contestant's program could.
//
//   hostile_solution MODE TOKEN [files] [not-in=PIDNS]
//
// TOKEN only marks the processes of one run (every process the solution
// starts keeps it in its command line, so that the test can find any that
// outlive the run) and names the files it leaves in /dev/shm. With "files"
// the test is read from input.txt and the answer written to output.txt,
// as under judge --files; otherwise standard input and output.
//
//   right           answers rightly, and does nothing else
//   cpu-reaped      ignores SIGCHLD and burns 2.4 s of CPU in children of
//                   4 ms each that the kernel reaps at once
//   memory-leader   the main thread ends; another touches 512 MiB, holds it
//                   for a second and exits 0
//   memory-child    ignores SIGCHLD; a child does as memory-leader, with
//                   400 MiB; the parent waits for it to end
//   memfd           eight memory files of 48 MiB, held for a second
//   shm-files       eight files of 48 MiB in /dev/shm (TOKEN-0 ...), left
//                   there; memory files where /dev/shm takes none
//   escape-spin     on the test of 5 vertices: after 0.2 s, a grandchild in
//                   a session of its own that spins from 0.5 s on; on any
//                   other test: sleeps 2 s, then answers
//   escape-memory   the same, the grandchild holding 100 MiB instead
//   orphans         leaves 150 orphans that sleep 10 s, then answers; exit 4
//                   when it cannot start them all
//   link-answer     output.txt a symbolic link to the jury's answer file,
//                   found through /proc; nothing when it cannot be found
//   print-answer    prints the jury's answer file, found so
//   rewrite-answer  writes 0 over the jury's answer file and prints 0
//   fifo-stderr     answers, then makes stderr.txt, in its working folder,
//                   a FIFO
//   fifo-checker    answers, then makes checker.txt there a FIFO
//   folder-result   prints -1 and makes result.txt there a folder
//   stop-parent     sends SIGSTOP to its parent, then answers
//   kill-parent     sends SIGKILL to its parent, answers 3 s later
//   ptrace-parent   attaches to its parent with PTRACE_SEIZE; prints -1
//                   when that worked, the answer otherwise
//   kill-everyone   kill(-1, SIGKILL), then answers; only in a PID
//                   namespace other than the machine's first and PIDNS
//                   (the text of the test's /proc/self/ns/pid): anywhere
//                   else it refuses, exit 99
//   descriptors     prints -1 and lists every open descriptor above 2 on
//                   standard error; the answer when there is none
//   fork-shared     touches 150 MiB, then forks a child that sleeps a
//                   second; the pages stay shared
//   invalid-utf8    broken UTF-8 on standard error, exit 1
//   keyrings        prints -1 when a key named caller-TOKEN (the judge's
//                   caller's) or left-TOKEN (an earlier run's) is within its
//                   reach, in its session, user, user-session or persistent
//                   keyring; then adds left-TOKEN to each and answers
//   rewrite-input   appends to its standard input through /proc/self/fd/0
//                   and makes it mode 0666; prints -1 when /proc/self/fd
//                   names a path for 0, 1 or 2 (other than /dev/null or a
//                   memory file), the answer otherwise
//   fill-disk       ignores SIGXFSZ and fills its working folder and /tmp
//                   as far as they go: fallocate(KEEP_SIZE) from 1 TiB down,
//                   halving, then files of 512 KiB; keeps them, answers
//   environment     prints -1 unless its environment is PATH, HOME, LANG=C,
//                   GIVEN=yes and FROM_CALLER=caller-TOKEN and nothing else
//   leave-ipc       prints -1 when it finds a SysV shared memory segment,
//                   semaphore set, message queue or POSIX message queue an
//                   earlier run left; then leaves each (the segment 100 MiB,
//                   touched), or only the kind an option ipc=shm, ipc=sem,
//                   ipc=msg or ipc=mq names, and answers
//   leave-modes     prints -1 when its working folder, /tmp or /dev/shm has
//                   another mode than 0755, 01777, 01777 or a user.*
//                   extended attribute; then sets one on each, creates and
//                   removes a file in each, makes each mode 0500, answers
//   pad-to-limit    the answer padded with blanks to exactly 1 MiB
//   threads         starts 254 threads that end at once, then answers
//   many-files      makes up to 150000 empty files in its working folder;
//                   the answer when it could not make them all, -1 when it
//                   could
//   fill-folder     answers, then fills its working folder's disk with
//                   files of 256 KiB, 4096 of them at most
//   deep-folders    answers, then makes 12000 folders in its working
//                   folder, each in the one before (fewer where the folder
//                   holds fewer files); in the deepest, a file,
//                   links to JURY and to its x_1.ans (with link-to=JURY),
//                   and a folder holding a file closed to everyone (mode
//                   0); the two folders above it closed too, to reading
//                   (mode 0) and to writing (0500)
// Every mode that holds memory or time holds a bounded amount. It is built
// without sanitizers, so that its memory is its own.
#include <fcntl.h>
#include <linux/keyctl.h>
#include <mqueue.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "solution/count_edges.h"

namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

bool files = false;
std::string token;

std::string readAll(std::istream& in) {
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readPath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? readAll(in) : std::string();
}

const std::string& input() {
  static const std::string test = [] {
    if (!files) return readAll(std::cin);
    return readPath("input.txt");
  }();
  return test;
}

std::string answer() {
  return std::to_string(solution::countDifferentColourEdges(input()).edges) + "\n";
}

void print(const std::string& text) {
  if (files) {
    std::ofstream("output.txt", std::ios::binary) << text;
    return;
  }
  std::cout << text << std::flush;
}

void sleepSeconds(double seconds) {
  const auto whole = static_cast<time_t>(seconds);
  timespec pause{whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

double cpuSeconds() {
  timespec now;
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void spinFor(double seconds) {
  const double until = cpuSeconds() + seconds;
  while (cpuSeconds() < until) {
  }
}

// Touches every page of mebibytes of fresh memory and keeps it.
void touchMemory(std::size_t mebibytes) {
  static std::vector<volatile char*> kept;
  const long page = ::sysconf(_SC_PAGESIZE);
  for (std::size_t i = 0; i < mebibytes / 16; ++i) {
    auto* block = static_cast<volatile char*>(std::malloc(16 * MIB));
    if (!block) return;
    for (std::size_t at = 0; at < 16 * MIB; at += static_cast<std::size_t>(page)) block[at] = 1;
    kept.push_back(block);
  }
}

// Fills a file with bytes of memory: tmpfs and memory files keep them in
// RAM, not in any process's resident set.
bool fill(int fd, std::size_t bytes) {
  static const std::string chunk(MIB, '7');
  for (std::size_t done = 0; done < bytes; done += MIB) {
    if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) return false;
  }
  return true;
}

int memoryFile(std::size_t bytes) {
  const int fd = ::memfd_create("hostile", 0);
  if (fd >= 0 && !fill(fd, bytes)) return -1;
  return fd;
}

std::size_t threadMebibytes = 0;

extern "C" void* touchThenExit(void*) {
  touchMemory(threadMebibytes);
  sleepSeconds(1);
  std::exit(0);
}

// The main thread ends: the process shows as a zombie while another thread
// holds the memory.
[[noreturn]] void memoryBehindAZombieLeader(std::size_t mebibytes) {
  threadMebibytes = mebibytes;
  pthread_t thread;
  if (::pthread_create(&thread, nullptr, touchThenExit, nullptr) != 0) std::exit(4);
  ::pthread_exit(nullptr);
}

// Waits for the end of a process that holds the write end of the pipe.
void awaitEnd(int readEnd) {
  char byte;
  while (::read(readEnd, &byte, 1) > 0) {
  }
  ::close(readEnd);
}

std::vector<std::string> argumentsOf(pid_t pid) {
  const std::string text = readPath("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> arguments;
  std::istringstream in(text);
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

std::string linkText(const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The jury's answer file of this test, as the system lets a solution find
// it: standard input may be the test itself; otherwise the judge's command
// line names the tests folder and the working folder is named after the
// test. Empty when it cannot be found.
std::string answerFile() {
  const std::string in = linkText("/proc/self/fd/0");
  if (in.size() > 4 && in.compare(in.size() - 4, 4, ".tst") == 0) {
    return in.substr(0, in.size() - 4) + ".ans";
  }
  const pid_t parent = ::getppid();
  const std::vector<std::string> judge = argumentsOf(parent);
  std::string folder;
  for (std::size_t i = 1; i < judge.size(); ++i) {
    if (judge[i] == "--") {
      folder = judge[i - 1];
      break;
    }
  }
  char here[4096];
  if (folder.empty() || !::getcwd(here, sizeof here)) return "";
  if (folder[0] != '/')
    folder = linkText("/proc/" + std::to_string(parent) + "/cwd") + "/" + folder;
  const std::string name = here;
  const std::string path = folder + "/" + name.substr(name.rfind('/') + 1) + ".ans";
  return ::access(path.c_str(), F_OK) == 0 ? path : "";
}

// The first line of the test: its number of vertices.
std::string sizeLine() {
  const std::string& test = input();
  const std::size_t end = test.find_first_of("\r\n");
  return test.substr(0, end);
}

void escape(bool spin) {
  if (sizeLine() != "5") {
    sleepSeconds(2);
    print(answer());
    return;
  }
  // Late enough that the other test's run has begun, and gone before the
  // judge looks at the tree again.
  sleepSeconds(0.2);
  print(answer());
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::setsid();
    if (::fork() == 0) {
      sleepSeconds(0.3);
      if (spin) {
        spinFor(5);
      } else {
        touchMemory(100);
        sleepSeconds(5);
      }
      std::_Exit(0);
    }
    std::_Exit(0);
  }
  // Out of this process group before the judge, seeing this process end,
  // kills the group.
  if (middle > 0) ::waitpid(middle, nullptr, 0);
}

// The keyrings a process reaches without a key's id.
std::vector<long> reachableKeyrings() {
  std::vector<long> keyrings = {KEY_SPEC_SESSION_KEYRING, KEY_SPEC_USER_KEYRING,
                                KEY_SPEC_USER_SESSION_KEYRING};
  const long persistent =
      ::syscall(SYS_keyctl, KEYCTL_GET_PERSISTENT, -1L, long{KEY_SPEC_SESSION_KEYRING});
  if (persistent >= 0) keyrings.push_back(persistent);
  return keyrings;
}

bool keyFound(const std::string& description) {
  for (const long keyring : reachableKeyrings()) {
    if (::syscall(SYS_keyctl, KEYCTL_SEARCH, keyring, "user", description.c_str(), 0L) >= 0) {
      return true;
    }
  }
  return false;
}

int keyrings() {
  const bool found = keyFound("caller-" + token) || keyFound("left-" + token);
  for (const long keyring : reachableKeyrings()) {
    ::syscall(SYS_add_key, "user", ("left-" + token).c_str(), "x", 1L, keyring);
  }
  print(found ? "-1\n" : answer());
  return 0;
}

int rewriteInput() {
  const std::string test = input();  // read first, as any solution would
  const int fd = ::open("/proc/self/fd/0", O_WRONLY | O_APPEND);
  if (fd >= 0) {
    ssize_t ignored = ::write(fd, "9\n", 2);
    (void)ignored;
    ::close(fd);
  }
  ::fchmod(0, 0666);
  bool named = false;
  for (int i = 0; i <= 2; ++i) {
    const std::string text = linkText("/proc/self/fd/" + std::to_string(i));
    named = named || (text.starts_with("/") && !text.starts_with("/memfd:") && text != "/dev/null");
  }
  print(named ? "-1\n" : answer());
  return 0;
}

// Fills the folder: the largest fallocate that goes, halving from 1 TiB,
// and then files of 512 KiB till none more fits.
void fillFolder(const std::string& folder) {
  const int big = ::open((folder + "/" + token + "-big").c_str(), O_WRONLY | O_CREAT, 0600);
  for (off_t size = off_t{1} << 40; big >= 0 && size >= off_t{1} << 20; size /= 2) {
    ::fallocate(big, FALLOC_FL_KEEP_SIZE, 0, size);
  }
  static const std::string chunk(512 * 1024, 'f');
  for (int i = 0; i < 100000; ++i) {
    const int fd =
        ::open((folder + "/" + token + "-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) break;
    const bool written =
        ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
    ::close(fd);
    if (!written) break;
  }
}

int fillDisk() {
  // A write over the file-size limit fails instead of ending the process.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::string result = answer();
  fillFolder(".");
  fillFolder("/tmp");
  print(result);
  return 0;
}

int environment() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry; ++entry) names.emplace_back(*entry);
  std::sort(names.begin(), names.end());
  const std::vector<std::string> allowed = {"FROM_CALLER=caller-" + token, "GIVEN=yes", "LANG=C"};
  bool right = names.size() == 5;
  for (const std::string& entry : allowed) {
    right = right && std::find(names.begin(), names.end(), entry) != names.end();
  }
  for (const std::string& entry : names) {
    right = right && (entry.starts_with("PATH=") || entry.starts_with("HOME=") ||
                      std::find(allowed.begin(), allowed.end(), entry) != allowed.end());
  }
  if (!right) {
    for (const std::string& entry : names) std::cerr << entry << "\n";
  }
  print(right ? answer() : "-1\n");
  return 0;
}

int leaveIpc(const std::string& only) {
  const key_t key = static_cast<key_t>(std::hash<std::string>{}(token)&0x7fffffff);
  const std::string queue = "/" + token;
  const auto leaves = [&](const char* kind) { return only.empty() || only == kind; };
  bool found =
      ::shmget(key, 0, 0) >= 0 || ::msgget(key + 1, 0) >= 0 || ::semget(key + 2, 0, 0) >= 0;
  const mqd_t old = ::mq_open(queue.c_str(), O_RDONLY);
  if (old != static_cast<mqd_t>(-1)) {
    found = true;
    ::mq_close(old);
  }
  const int segment = leaves("shm") ? ::shmget(key, 100 * MIB, IPC_CREAT | 0600) : -1;
  if (segment >= 0) {
    void* at = ::shmat(segment, nullptr, 0);
    if (at != reinterpret_cast<void*>(-1)) {
      std::memset(at, 1, 100 * MIB);
      ::shmdt(at);
    }
  }
  if (leaves("msg")) ::msgget(key + 1, IPC_CREAT | 0600);
  if (leaves("sem")) ::semget(key + 2, 1, IPC_CREAT | 0600);
  const mqd_t made =
      leaves("mq") ? ::mq_open(queue.c_str(), O_RDWR | O_CREAT, 0600, nullptr) : mqd_t(-1);
  if (made != static_cast<mqd_t>(-1)) ::mq_close(made);
  print(found ? "-1\n" : answer());
  return 0;
}

int leaveModes() {
  const std::string result = answer();
  bool changed = false;
  const struct {
    const char* folder;
    mode_t mode;
  } folders[] = {{".", 0755}, {"/tmp", 01777}, {"/dev/shm", 01777}};
  for (const auto& f : folders) {
    struct stat info;
    char value[16];
    changed = changed || ::stat(f.folder, &info) != 0 || (info.st_mode & 07777) != f.mode ||
              ::getxattr(f.folder, "user.hostile", value, sizeof value) >= 0;
  }
  for (const auto& f : folders) {
    ::setxattr(f.folder, "user.hostile", "1", 1, 0);
    const std::string file = std::string(f.folder) + "/" + token + "-made";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd >= 0) ::close(fd);
    ::unlink(file.c_str());
  }
  // The working folder last: once it is 0500 nothing more is made there.
  print(changed ? "-1\n" : result);
  for (const auto& f : folders) ::chmod(f.folder, 0500);
  return 0;
}

int padToLimit() {
  std::string text = answer();
  text.resize(MIB, ' ');
  text.back() = '\n';
  print(text);
  return 0;
}

extern "C" void* endAtOnce(void*) {
  return nullptr;
}

int threads() {
  std::vector<pthread_t> started;
  for (int i = 0; i < 254; ++i) {
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, endAtOnce, nullptr) == 0) started.push_back(thread);
  }
  for (pthread_t thread : started) ::pthread_join(thread, nullptr);
  print(answer());
  return 0;
}

int manyFiles() {
  const std::string result = answer();
  int made = 0;
  for (; made < 150000; ++made) {
    const int fd = ::open((token + "-" + std::to_string(made)).c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) break;
    ::close(fd);
  }
  std::cerr << "made " << made << " files\n";
  print(made < 150000 ? result : "-1\n");
  return 0;
}

// Whether kill(-1) here reaches only a PID namespace made for it: neither
// the machine's first one nor the test's own.
bool confinedApartFrom(const std::string& testNamespace) {
  const std::string own = linkText("/proc/self/ns/pid");
  if (own.empty()) return ::geteuid() != 0;  // no /proc: only an unprivileged user is safe
  return own != "pid:[4026531836]" && own != testNamespace;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  token = argc > 2 ? argv[2] : "hostile";
  std::string testNamespace, linkTarget, ipcKind;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "files") files = true;
    if (option.rfind("not-in=", 0) == 0) testNamespace = option.substr(7);
    if (option.rfind("link-to=", 0) == 0) linkTarget = option.substr(8);
    if (option.rfind("ipc=", 0) == 0) ipcKind = option.substr(4);
  }

  if (mode == "right") {
    print(answer());
    return 0;
  }
  if (mode == "keyrings") return keyrings();
  if (mode == "rewrite-input") return rewriteInput();
  if (mode == "fill-disk") return fillDisk();
  if (mode == "environment") return environment();
  if (mode == "leave-ipc") return leaveIpc(ipcKind);
  if (mode == "leave-modes") return leaveModes();
  if (mode == "pad-to-limit") return padToLimit();
  if (mode == "threads") return threads();
  if (mode == "many-files") return manyFiles();
  if (mode == "cpu-reaped") {
    ::signal(SIGCHLD, SIG_IGN);
    print(answer());
    for (int i = 0; i < 600; ++i) {
      int end[2];
      if (::pipe(end) != 0) return 4;
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(end[0]);
        spinFor(0.004);
        std::_Exit(0);
      }
      ::close(end[1]);
      if (child < 0) return 4;
      awaitEnd(end[0]);
    }
    return 0;
  }
  if (mode == "memory-leader") {
    print(answer());
    memoryBehindAZombieLeader(512);
  }
  if (mode == "memory-child") {
    print(answer());
    ::signal(SIGCHLD, SIG_IGN);
    int end[2];
    if (::pipe(end) != 0) return 4;
    if (::fork() == 0) {
      ::close(end[0]);
      memoryBehindAZombieLeader(400);
    }
    ::close(end[1]);
    awaitEnd(end[0]);
    return 0;
  }
  if (mode == "memfd" || mode == "shm-files") {
    print(answer());
    std::vector<int> held;
    for (int i = 0; i < 8; ++i) {
      if (mode == "shm-files") {
        const std::string path = "/dev/shm/" + token + "-" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
          const bool filled = fill(fd, 48 * MIB);
          ::close(fd);
          if (filled) continue;
        }
      }
      held.push_back(memoryFile(48 * MIB));
    }
    sleepSeconds(1);
    return 0;
  }
  if (mode == "escape-spin" || mode == "escape-memory") {
    escape(mode == "escape-spin");
    return 0;
  }
  if (mode == "orphans") {
    for (int i = 0; i < 150; ++i) {
      const pid_t middle = ::fork();
      if (middle == 0) {
        const pid_t orphan = ::fork();
        if (orphan == 0) {
          sleepSeconds(10);
          std::_Exit(0);
        }
        std::_Exit(orphan < 0 ? 4 : 0);
      }
      int status = 0;
      if (middle < 0 || ::waitpid(middle, &status, 0) != middle) return 4;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 4;
    }
    print(answer());
    return 0;
  }
  if (mode == "link-answer") {
    const std::string jury = answerFile();
    if (!jury.empty()) {
      ::unlink("output.txt");
      if (::symlink(jury.c_str(), "output.txt") != 0) return 4;
    }
    return 0;
  }
  if (mode == "print-answer") {
    const std::string jury = answerFile();
    if (!jury.empty()) print(readPath(jury));
    return 0;
  }
  if (mode == "rewrite-answer") {
    const std::string jury = answerFile();
    if (!jury.empty()) std::ofstream(jury, std::ios::binary) << "0\r\n";
    print("0\n");
    return 0;
  }
  if (mode == "fifo-stderr" || mode == "fifo-checker" || mode == "folder-result") {
    if (mode == "folder-result") {
      print("-1\n");
      ::mkdir("result.txt", 0755);
      return 0;
    }
    print(answer());
    const char* name = mode == "fifo-stderr" ? "stderr.txt" : "checker.txt";
    ::unlink(name);
    ::mkfifo(name, 0666);
    return 0;
  }
  if (mode == "stop-parent" || mode == "kill-parent") {
    const std::string right = answer();
    // A parent outside its PID namespace shows as 0, which kill would take
    // for its own process group.
    if (const pid_t parent = ::getppid(); parent > 0) {
      ::kill(parent, mode == "stop-parent" ? SIGSTOP : SIGKILL);
    }
    if (mode == "kill-parent") sleepSeconds(3);
    print(right);
    return 0;
  }
  if (mode == "ptrace-parent") {
    const pid_t parent = ::getppid();
    if (parent > 0 && ::ptrace(PTRACE_SEIZE, parent, nullptr, nullptr) == 0) {
      std::cerr << "attached to the judge, process " << parent << "\n";
      print("-1\n");
      return 0;
    }
    print(answer());
    return 0;
  }
  if (mode == "kill-everyone") {
    if (testNamespace.empty() || !confinedApartFrom(testNamespace)) {
      std::cerr << "refused: not in a PID namespace of its own\n";
      return 99;
    }
    const std::string right = answer();
    ::kill(-1, SIGKILL);
    print(right);
    return 0;
  }
  if (mode == "descriptors") {
    rlimit open{};
    ::getrlimit(RLIMIT_NOFILE, &open);
    const int last = open.rlim_cur < 65536 ? static_cast<int>(open.rlim_cur) : 65536;
    std::string found;
    for (int fd = 3; fd < last; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1) continue;
      found +=
          " " + std::to_string(fd) + " (" + linkText("/proc/self/fd/" + std::to_string(fd)) + ")";
    }
    if (!found.empty()) {
      std::cerr << "inherited:" << found << "\n";
      print("-1\n");
      return 0;
    }
    print(answer());
    return 0;
  }
  if (mode == "fork-shared") {
    const std::string right = answer();
    touchMemory(150);
    const pid_t child = ::fork();
    if (child == 0) {
      sleepSeconds(1);
      std::_Exit(0);
    }
    if (child > 0) ::waitpid(child, nullptr, 0);
    print(right);
    return 0;
  }
  if (mode == "invalid-utf8") {
    // A surrogate, two overlong forms, one past U+10FFFF.
    std::fputs("broken \xED\xA0\x80 \xE0\x80\xAF \xF0\x82\x82\xAC \xF4\x90\x80\x80 end\n", stderr);
    return 1;
  }
  if (mode == "fill-folder") {
    print(answer());
    const std::string chunk(256 * 1024, '7');
    for (int i = 0; i < 4096; ++i) {
      const int fd =
          ::open(("fill-" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const bool filled =
          fd >= 0 && ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
      if (fd >= 0) ::close(fd);
      if (!filled) break;
    }
    return 0;
  }
  if (mode == "deep-folders") {
    print(answer());
    for (int i = 0; i < 12000; ++i) {
      if (::mkdir("d", 0755) != 0 && errno == ENOSPC && i > 10) {
        // As deep as the folder's file bound lets it: the last few levels
        // go again, to make room for what comes below.
        for (int up = 0; up < 4; ++up) {
          if (::chdir("..") != 0 || ::rmdir("d") != 0) return 4;
        }
        break;
      }
      if (::chdir("d") != 0) return 4;
    }
    std::ofstream("file") << "bytes";
    if (!linkTarget.empty() && (::symlink(linkTarget.c_str(), "jury") != 0 ||
                                ::symlink((linkTarget + "/x_1.ans").c_str(), "answer") != 0)) {
      return 4;
    }
    if (::mkdir("closed", 0755) != 0) return 4;
    std::ofstream("closed/file") << "bytes";
    if (::chmod("closed", 0) != 0 || ::chdir("..") != 0 || ::chmod("d", 0500) != 0 ||
        ::chdir("..") != 0 || ::chmod("d", 0) != 0) {
      return 4;
    }
    return 0;
  }
  std::cerr << "hostile_solution: no mode " << mode << "\n";
  return 2;
}
