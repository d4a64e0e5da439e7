// Theory of operation
//
// Plan (this process). Every path, argument and mount the box needs is
// laid out as C strings before the clone (sandbox/box_plan.h): the clone's
// child shares nothing with this process's threads, so it may not
// allocate, and it only reads what is planned here.
//
// Clone. One clone(2) makes the keeper (sandbox/keeper.h) in new user, PID,
// mount, network, IPC and UTS namespaces. It waits on the socket while this
// process maps the box's user (inside uid and gid BOX_ID; outside this
// process's own user, or nobody when this process is root), then builds the
// box and says it is ready, or which step failed on which path.
//
// Runs. Each run's descriptors go to the keeper over the socket, and its
// record of how it ended comes back; when the program exec'd, the keeper
// puts in a page of memory both share.
//
// End. A keeper killed from outside takes the box with it: the kernel kills
// a PID namespace whose first process died. It also dies with the thread
// that made it, and when its socket closes.
#include "sandbox/box.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/posix/folder_entries.h"
#include "platform/posix/posix_errors.h"
#include "sandbox/box_plan.h"
#include "sandbox/keeper.h"
#include "sandbox/trace.h"

namespace sandbox {

using platform::Descriptor;
using platform::errnoText;

namespace {

// The memory shared with the keeper: a page.
constexpr std::size_t SHARED_BYTES = 4096;

// Writes text whole to a file of /proc/PID.
bool writeProcFile(pid_t pid, const char* name, const std::string& text, std::string& failure) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd.valid() &&
      ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
    return true;
  }
  failure = "cannot write " + path + ": " + errnoText(errno);
  return false;
}

// Reads one record from the keeper: none at the end of the socket, or, with
// MSG_DONTWAIT among the flags, when none is there yet.
std::optional<KeeperReport> receiveRecord(int socket, int flags = 0) {
  char bytes[KEEPER_REPORT_SIZE + 1];
  ssize_t got;
  do {
    got = ::recv(socket, bytes, sizeof bytes, flags);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return std::nullopt;
  return decodeKeeperReport(std::string_view(bytes, static_cast<std::size_t>(got)));
}

}  // namespace

bool giveToBox(const std::string& folder, std::string& failure) {
  if (::geteuid() != 0 || folder.empty()) return true;
  Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  DIR* entries = opened.valid() ? ::fdopendir(opened.get()) : nullptr;
  if (!entries) {
    failure = "cannot open " + folder + ": " + errnoText(errno);
    return false;
  }
  const int fd = opened.release();  // the listing's now, closed with it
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
  static std::atomic<unsigned> boxes{0};
  auto plan = std::make_unique<BoxPlan>();
  plan->name = "box " + std::to_string(++boxes);
  if (!planBox(settings, *plan, failure)) {
    if (tracing()) trace(plan->name + ": " + failure);
    return nullptr;
  }
  // The keeper's trace goes to a copy of this process's standard error that
  // it keeps while it closes all else.
  Descriptor traceCopy;
  if (tracing()) {
    traceCopy.reset(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3));
    plan->traceFd = traceCopy.get();
    plan->keeperTrace = plan->name + " keeper: ";
    plan->programTrace = plan->name + " program: ";
    trace(plan->name + ": clone a keeper in new user, PID, mount, network, IPC and UTS namespaces");
  }
  void* shared =
      ::mmap(nullptr, SHARED_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    failure = "cannot map memory for the box: " + errnoText(errno);
    return nullptr;
  }
  plan->started = new (shared) std::atomic<std::int64_t>(0);
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) {
    failure = "cannot make a socket: " + errnoText(errno);
    ::munmap(shared, SHARED_BYTES);
    return nullptr;
  }
  Descriptor ours(sockets[0]), theirs(sockets[1]);
  const unsigned long flags = CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS | CLONE_NEWNET |
                              CLONE_NEWIPC | CLONE_NEWUTS | SIGCHLD;
  const long pid = ::syscall(SYS_clone, flags, nullptr, nullptr, nullptr, nullptr);
  if (pid == 0) keep(*plan, theirs.get());
  const int cloneError = errno;
  theirs.reset();
  traceCopy.reset();
  if (pid < 0) {
    failure = "cannot make the box's namespaces: " + errnoText(cloneError);
    if (tracing()) trace(plan->name + ": " + failure);
    ::munmap(shared, SHARED_BYTES);
    return nullptr;
  }
  std::unique_ptr<Box> box(new Box(std::move(plan), static_cast<pid_t>(pid), std::move(ours)));
  box->note("the keeper is process " + std::to_string(pid));
  if (!box->mapUser(failure) || !box->awaitReady(failure)) {
    box->note(failure);
    return nullptr;
  }
  box->note("ready");
  return box;
}

bool Box::mapUser(std::string& failure) {
  const unsigned outsideUser = ::geteuid() == 0 ? NOBODY : ::geteuid();
  const unsigned outsideGroup = ::geteuid() == 0 ? NOBODY : ::getegid();
  // The box's user, and no groups of its own: its users' map is written
  // once setgroups is denied.
  const auto write = [&](const char* name, const std::string& text) {
    note("write \"" + text + "\" to /proc/" + std::to_string(keeper_) + "/" + name);
    return writeProcFile(keeper_, name, text, failure);
  };
  return write("setgroups", "deny") &&
         write("uid_map", std::to_string(BOX_ID) + " " + std::to_string(outsideUser) + " 1") &&
         write("gid_map", std::to_string(BOX_ID) + " " + std::to_string(outsideGroup) + " 1");
}

bool Box::awaitReady(std::string& failure) {
  const char go = 1;
  if (::send(socket_.get(), &go, 1, MSG_NOSIGNAL) != 1) {
    failure = "cannot start the box's keeper: " + errnoText(errno);
    return false;
  }
  const std::optional<KeeperReport> ready = receiveRecord(socket_.get());
  if (ready && ready->kind == KeeperReport::Kind::ready) return true;
  failure = "cannot make the box";
  if (ready && ready->kind == KeeperReport::Kind::setupFailed) failure += ": " + describe(*ready);
  return false;
}

void Box::note(const std::string& what) const {
  if (tracing()) trace(plan_->name + ": " + what);
}

Box::Box(std::unique_ptr<BoxPlan> plan, pid_t keeper, Descriptor socket)
    : plan_(std::move(plan)), keeper_(keeper), socket_(std::move(socket)) {}

Box::~Box() {
  kill();
  ::munmap(plan_->started, SHARED_BYTES);  // the shared page it lies at the start of
}

std::optional<double> Box::startedAt() {
  const std::int64_t nanoseconds = plan_->started->load(std::memory_order_acquire);
  if (nanoseconds == 0) return std::nullopt;
  if (!startTold_) {
    startTold_ = true;
    note("the program started");
  }
  return static_cast<double>(nanoseconds) / 1e9;
}

std::string Box::describe(const KeeperReport& failed) const {
  const std::string path = plan_->nameAt(failed.item);
  return std::string(boxStepName(failed.step)) + (path.empty() ? "" : ": " + path) + ": " +
         errnoText(failed.error);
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
  plan_->started->store(0, std::memory_order_relaxed);
  startTold_ = false;
  note("hand the keeper a run: " + std::to_string(descriptors.size()) + " descriptors");
  ssize_t sent;
  do {
    sent = ::sendmsg(socket_.get(), &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent != 1) {
    failure = "cannot hand the box its run: " + errnoText(errno);
    // A keeper that could not give the box back clean after the last run
    // said why before it ended.
    const std::optional<KeeperReport> last = receiveRecord(socket_.get(), MSG_DONTWAIT);
    if (last && last->kind == KeeperReport::Kind::setupFailed) {
      failure = "the box failed " + describe(*last);
    }
    note(failure);
    kill();
    return false;
  }
  return true;
}

std::optional<KeeperReport> Box::nextReport() {
  if (!alive()) return std::nullopt;
  std::optional<KeeperReport> record = receiveRecord(socket_.get());
  if (tracing()) note(record ? told(*record) : "the keeper is gone");
  if (!record) kill();
  return record;
}

std::string Box::told(const KeeperReport& record) const {
  switch (record.kind) {
    case KeeperReport::Kind::ended:
      return "the program ended: wait status " + std::to_string(record.waitStatus) + ", " +
             std::to_string(record.cpuMicroseconds) + " µs of CPU, a peak of " +
             std::to_string(record.maxResidentKibibytes) + " KiB resident";
    case KeeperReport::Kind::notStarted:
      return "the program did not start: " + errnoText(record.error);
    case KeeperReport::Kind::setupFailed:
      return "failed " + describe(record);
    case KeeperReport::Kind::ready:
      break;
  }
  return "ready";
}

void Box::kill() {
  if (keeper_ <= 0) return;
  note("kill the keeper, process " + std::to_string(keeper_));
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
