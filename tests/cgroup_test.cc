// The cgroup of a box: the kernel's files parsed from tables, and real
// cgroups, made, filled by real processes, measured, killed and removed,
// wherever this machine lets the test make them (root, or a delegated v2
// subtree); elsewhere those tests are skipped and say why.
#include "sandbox/cgroup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/cgroup_files.h"

namespace {

using sandbox::BoxCgroup;
using sandbox::CgroupChoice;
using sandbox::CgroupMount;
using sandbox::CgroupUsage;

// The first half feeds literal text to the sandbox parsers and compares what comes back, with no
// kernel involved. The second half drives a BoxCgroup: a test creates a box, may set limits, forks
// a child that joins before it works, waits for it, and then reads the box's usage or process
// count. A forked child has its own copy of the test state, so it reports through its exit status
// or a byte in a pipe, and the parent does the checking. Children are reaped by the test that
// started them, while killing what is left inside falls to the box.
constexpr std::uint64_t MiB = 1024 * 1024;
// The value a limit of "max" parses to. The same number written out in digits gives it too, so a
// parsed limit cannot tell the two apart.
constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

// ---- The kernel's files ----

TEST(CgroupFiles, ReadsNumbersAndLimits) {
  // One text goes through both parsers. They are expected to differ on the word "max" alone: no
  // number, but a limit. An empty optional means refused, which is not the same as a value of 0.
  struct Case {
    const char* text;
    std::optional<std::uint64_t> number;
    std::optional<std::uint64_t> limit;
  };
  // One final line end may be there or missing, but a second one is refused. 18446744073709551615
  // is 2^64 - 1 and still fits; one more must be refused, where wrapping arithmetic would give 0.
  const Case cases[] = {
      {"0\n", 0, 0},
      {"123456789\n", 123456789, 123456789},
      {"42", 42, 42},
      {"18446744073709551615\n", MAX, MAX},
      {"9223372036854771712\n", 9223372036854771712u, 9223372036854771712u},
      {"max\n", std::nullopt, MAX},
      {"max", std::nullopt, MAX},
      {"", std::nullopt, std::nullopt},
      {"\n", std::nullopt, std::nullopt},
      {"18446744073709551616\n", std::nullopt, std::nullopt},  // past 64 bits
      {"-1\n", std::nullopt, std::nullopt},
      {"+1\n", std::nullopt, std::nullopt},
      {" 1\n", std::nullopt, std::nullopt},
      {"1 \n", std::nullopt, std::nullopt},
      {"1\n\n", std::nullopt, std::nullopt},
      {"1\n2\n", std::nullopt, std::nullopt},
      {"12a\n", std::nullopt, std::nullopt},
      {"maximum\n", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // The checks stand on the same two lines for every row, so the trace adds the row's text to a
    // failure message.
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    EXPECT_EQ(c.number, sandbox::parseCgroupNumber(c.text));
    EXPECT_EQ(c.limit, sandbox::parseCgroupLimit(c.text));
  }
}

TEST(CgroupFiles, ReadsOneKeyOfAKeyedFile) {
  // The keys are chosen to be prefixes of one another. In this text oom_kill_disable stands before
  // oom_kill, so a search by prefix would answer 0 for "oom_kill" where 3 is right.
  const char* oomControl = "oom_kill_disable 0\nunder_oom 1\noom_kill 3\n";
  const char* events = "low 0\nhigh 0\nmax 12\noom 2\noom_kill 1\noom_group_kill 0\n";
  const char* cpuStat =
      "usage_usec 1407443203\nuser_usec 1153355775\nsystem_usec 254087428\nnice_usec 0\n";
  struct Case {
    const char* text;
    const char* key;
    std::optional<std::uint64_t> value;
  };
  // A key that is present still gives nothing when its value is missing, negative or followed by a
  // second one: "usage_usec 5 6" is refused, not read as 5.
  const Case cases[] = {
      {oomControl, "oom_kill", 3},
      {oomControl, "under_oom", 1},
      {oomControl, "oom_kill_disable", 0},
      {oomControl, "oom", std::nullopt},  // a whole word only
      {events, "oom", 2},
      {events, "oom_kill", 1},
      {events, "max", 12},
      {events, "oom_group", std::nullopt},
      {cpuStat, "usage_usec", 1407443203},
      {cpuStat, "system_usec", 254087428},
      {cpuStat, "usage", std::nullopt},
      {"usage_usec 5", "usage_usec", 5},  // no final line end
      {"usage_usec\n", "usage_usec", std::nullopt},
      {"usage_usec -5\n", "usage_usec", std::nullopt},
      {"usage_usec 5 6\n", "usage_usec", std::nullopt},
      {"", "oom", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " in \"" << c.text << '"');
    EXPECT_EQ(c.value, sandbox::parseCgroupKey(c.text, c.key));
  }
}

TEST(CgroupFiles, ReadsProcsAndControllers) {
  // Empty text is a valid list of no processes, as an empty cgroup gives; it must not be confused
  // with a refusal.
  EXPECT_EQ(std::vector<int>{}, sandbox::parseCgroupProcs(""));
  EXPECT_EQ((std::vector<int>{1, 234, 56789}), sandbox::parseCgroupProcs("1\n234\n56789\n"));
  EXPECT_EQ((std::vector<int>{7}), sandbox::parseCgroupProcs("7"));
  // One bad line refuses the whole text: "1\n\n2\n" does not give 1 and 2. 2147483648 is one more
  // than a 32-bit int holds.
  for (const char* bad : {"0\n", "-3\n", "x\n", "1\n\n2\n", "2147483648\n", " 4\n"}) {
    EXPECT_EQ(std::nullopt, sandbox::parseCgroupProcs(bad)) << bad;
  }
  EXPECT_EQ((std::vector<std::string>{"cpuset", "cpu", "io", "memory", "pids"}),
            sandbox::parseCgroupControllers("cpuset cpu io memory pids\n"));
  // A lone line end means no controllers, not one controller with an empty name.
  EXPECT_EQ(std::vector<std::string>{}, sandbox::parseCgroupControllers("\n"));
  EXPECT_EQ(std::vector<std::string>{"hugetlb"}, sandbox::parseCgroupControllers("hugetlb"));
}

TEST(CgroupFiles, ReadsTheCgroupsOfAProcess) {
  // A v1 machine with a named hierarchy, and the unified line.
  const auto mixed = sandbox::parseProcCgroup(
      "9:name=systemd:/\n4:memory:/process_api/91a2\n2:cpu,cpuacct:/a:b\n0::/\n");
  // The fatal checks come first because the lines below dereference the optional and index the
  // vector.
  ASSERT_TRUE(mixed);
  ASSERT_EQ(4u, mixed->size());
  EXPECT_EQ(9u, (*mixed)[0].hierarchy);
  EXPECT_EQ(std::vector<std::string>{"name=systemd"}, (*mixed)[0].controllers);
  // An entry with a named hierarchy is not the unified one, though it lists no kernel controller;
  // the "0::/" line is.
  EXPECT_FALSE((*mixed)[0].unified());
  EXPECT_EQ("/process_api/91a2", (*mixed)[1].path);
  EXPECT_EQ((std::vector<std::string>{"cpu", "cpuacct"}), (*mixed)[2].controllers);
  // Only the first two colons separate fields, so "2:cpu,cpuacct:/a:b" splits into 2,
  // "cpu,cpuacct" and "/a:b".
  EXPECT_EQ("/a:b", (*mixed)[2].path);  // a ':' in a name stays in the path
  EXPECT_TRUE((*mixed)[3].unified());
  EXPECT_EQ("/", (*mixed)[3].path);

  const auto unified =
      sandbox::parseProcCgroup("0::/user.slice/user-1000.slice/user@1000.service/app.slice\n");
  ASSERT_TRUE(unified);
  ASSERT_EQ(1u, unified->size());
  EXPECT_EQ("/user.slice/user-1000.slice/user@1000.service/app.slice", (*unified)[0].path);

  // In turn: a missing field, a hierarchy that is no number, an empty path, a relative path, a
  // blank line alone, and a blank line after a good one. The last shows that a good line does not
  // save the text.
  for (const char* bad : {"0:/\n", "x::/\n", "0::\n", "0::relative\n", "\n", "4:memory:/a\n\n"}) {
    EXPECT_EQ(std::nullopt, sandbox::parseProcCgroup(bad)) << bad;
  }
}

TEST(CgroupFiles, FindsTheCgroupMounts) {
  // Five of the seven lines are kept, in their order. The tmpfs mount and the garbage line are
  // passed over without spoiling the rest, unlike in parseProcCgroup(). The fields before " - "
  // vary in number (none, "shared:9", or "shared:1 master:2"), so the file system type has to be
  // found from that separator.
  const auto mounts = sandbox::parseCgroupMounts(
      "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:9 - cgroup cgroup "
      "rw,cpu,cpuacct\n"
      "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
      "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw,nsdelegate\n"
      "50 23 0:40 /box /mnt/my\\040cgroups rw shared:1 master:2 - cgroup2 none rw\n"
      "garbage line\n"
      "51 23 0:41 / /short rw - cgroup\n");
  ASSERT_EQ(5u, mounts.size());
  EXPECT_EQ("/sys/fs/cgroup/cpu,cpuacct", mounts[0].mountPoint);
  EXPECT_FALSE(mounts[0].unified);
  EXPECT_TRUE(mounts[0].has("cpuacct"));
  EXPECT_TRUE(mounts[0].has("cpu"));
  // Options are compared whole: "cpu" and "cpuacct" are there, and neither makes "cpuset" match.
  EXPECT_FALSE(mounts[0].has("cpuset"));
  EXPECT_TRUE(mounts[1].has("memory"));
  EXPECT_TRUE(mounts[2].unified);
  EXPECT_FALSE(mounts[2].has("rw"));  // a cgroup2 mount lists no controllers
  // The mount table writes a space in a path as the octal escape \040, which has to be decoded
  // before the path can be opened.
  EXPECT_EQ("/mnt/my cgroups", mounts[3].mountPoint);
  EXPECT_EQ("/box", mounts[3].root);
  EXPECT_EQ("/short", mounts[4].mountPoint);  // no super options
  EXPECT_TRUE(mounts[4].options.empty());
}

TEST(CgroupFiles, MapsACgroupToItsFolder) {
  CgroupMount top;
  top.mountPoint = "/sys/fs/cgroup/memory";
  top.root = "/";
  // This mount shows a part of the hierarchy: its top folder is the cgroup /judge, so cgroups
  // outside /judge have no folder under it.
  CgroupMount inner;
  inner.mountPoint = "/mnt/box";
  inner.root = "/judge";
  struct Case {
    const CgroupMount& mount;
    const char* path;
    std::optional<std::string> folder;
  };
  // The mount's root is cut from the cgroup's path and the rest is put after the mount point:
  // /judge/box-1 loses /judge and becomes /mnt/box/box-1. The cut must end at a path component, or
  // /judgement would be taken for something inside /judge.
  const Case cases[] = {
      {top, "/", "/sys/fs/cgroup/memory"},
      {top, "/process_api/91a2", "/sys/fs/cgroup/memory/process_api/91a2"},
      {inner, "/judge", "/mnt/box"},
      {inner, "/judge/box-1", "/mnt/box/box-1"},
      {inner, "/judgement", std::nullopt},
      {inner, "/", std::nullopt},
      {inner, "/other/judge", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.folder, sandbox::cgroupFolder(c.mount, c.path));
  }
}

TEST(CgroupFiles, TellsParentsAndNames) {
  EXPECT_EQ("/a", sandbox::parentCgroup("/a/b"));
  EXPECT_EQ("/", sandbox::parentCgroup("/a"));
  // A final slash does not count as a component; otherwise the parent would come out as the same
  // cgroup again.
  EXPECT_EQ("/user.slice", sandbox::parentCgroup("/user.slice/user-1000.slice/"));
  // The root has no parent, so a walk upwards ends here instead of staying at "/".
  EXPECT_EQ(std::nullopt, sandbox::parentCgroup("/"));
  EXPECT_EQ(std::nullopt, sandbox::parentCgroup(""));
  for (const char* good : {"cgkit-judge-123-4", "a", "A_b-9"}) {
    EXPECT_TRUE(sandbox::validCgroupName(good)) << good;
  }
  // A name has to stay one plain folder: a slash or ".." would lead elsewhere, and a dot could
  // make it look like a control file such as memory.max.
  for (const char* bad : {"", ".", "..", "a/b", "memory.max", "a b", "tab\t", "line\n", "ж"}) {
    EXPECT_FALSE(sandbox::validCgroupName(bad)) << bad;
  }
  // 200 characters is the longest name accepted, checked from both sides of the limit.
  EXPECT_TRUE(sandbox::validCgroupName(std::string(200, 'x')));
  EXPECT_FALSE(sandbox::validCgroupName(std::string(201, 'x')));
}

// ---- Real cgroups ----

std::string freshName() {
  // The process id keeps test programs running side by side apart, and the counter keeps calls
  // within one program apart. A taken name would make BoxCgroup::create() fail.
  static int count = 0;
  return "cgkit-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

// Null when no cgroup can be made, with the reason left in `why`.
std::unique_ptr<BoxCgroup> makeBox(std::string& why, const CgroupChoice& choice = {}) {
  return BoxCgroup::create(freshName(), choice, why);
}

// This has to be a macro: GTEST_SKIP() returns from the function it stands in, which must be the
// test itself. It declares two variables, so BOX_OR_SKIP(box) gives `box` and `boxWhy`. __VA_OPT__
// adds the comma only when a choice is passed on.
#define BOX_OR_SKIP(box, ...)                              \
  std::string box##Why;                                    \
  auto box = makeBox(box##Why __VA_OPT__(, ) __VA_ARGS__); \
  if (!box) GTEST_SKIP() << "no cgroup can be made here: " << box##Why;

bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// CPU of the calling thread's process, in seconds.
double processCpu() {
  timespec now;
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Measures CPU time, not time on the clock, so on a busy machine the loop runs longer but still
// uses the amount the tests later look for.
void spin(double seconds) {
  const double start = processCpu();
  while (processCpu() - start < seconds) {
  }
}

// Writes `bytes` into a file, 64 KiB at a time; 0 or the errno.
int fill(int fd, std::uint64_t bytes) {
  static char block[64 * 1024];
  std::memset(block, 'x', sizeof block);
  // Whole blocks are written, so a size that is no multiple of 64 KiB would be rounded up. The
  // tests ask for whole MiB: 24 MiB is 384 blocks. A short write is counted as what it wrote.
  for (std::uint64_t done = 0; done < bytes;) {
    const ssize_t n = ::write(fd, block, sizeof block);
    if (n < 0) return errno;
    done += static_cast<std::uint64_t>(n);
  }
  return 0;
}

// Forks a child that joins the box the way a runner's child does, between
// fork and exec, and then ends with what `work` returns.
template <typename Work>
pid_t startInBox(const BoxCgroup& box, Work work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Joining comes before the work, so that the memory, CPU and children of the work belong to
    // the box. Status 100 sets a failed join apart from the small codes the tests return. _exit()
    // keeps the child from running the exit handlers and flushing the output buffers it copied
    // from the test program.
    if (BoxCgroup::joinSelf(box.joinDescriptors()) != 0) ::_exit(100);
    ::_exit(work());
  }
  return pid;
}

// Returns the raw wait status, to be taken apart with WIFEXITED and its kin. A wait interrupted by
// a signal is started again.
int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Children that each spin `seconds` of CPU and are reaped by the kernel,
// SIGCHLD being ignored: their CPU reaches no wait status and no /proc
// entry of the parent.
int spinAutoReapedChildren(int count, double seconds) {
  ::signal(SIGCHLD, SIG_IGN);
  for (int i = 0; i < count; ++i) {
    const pid_t child = ::fork();
    if (child < 0) return 1;
    if (child == 0) {
      spin(seconds);
      ::_exit(0);
    }
  }
  // With SIGCHLD ignored, wait() returns only when every child is gone.
  while (::wait(nullptr) > 0 || errno == EINTR) {
  }
  // ECHILD is the good end: the kernel has discarded the children and none is left to wait for.
  // The result becomes an exit status, 1 for a failed fork and 2 for a failed wait.
  return errno == ECHILD ? 0 : 2;
}

// Waits for the byte a child writes into the pipe once it is set up, and
// closes both ends.
void awaitReady(int ready[2]) {
  ::close(ready[1]);
  // The parent's write end is closed first: if the processes holding the other copies die before
  // writing, the read returns 0 and the check fails instead of hanging. A fatal check leaves only
  // this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
  char byte;
  ASSERT_EQ(1, ::read(ready[0], &byte, 1));
  ::close(ready[0]);
}

// killAll() empties the box and so ends the child, whose wait then shows
// it killed.
void expectKillAllEnds(BoxCgroup& box, pid_t child) {
  const bool killed = box.killAll();
  EXPECT_TRUE(killed);
  // Checked before the wait below, so the child may still be an unreaped zombie here; the count
  // must be 0 all the same.
  EXPECT_EQ(0u, box.processCount());
  if (!killed) ::kill(child, SIGKILL);  // so that the wait ends
  const int status = waitFor(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// Waits up to a second for a child started in the box to have joined it.
void waitUntilJoined(const BoxCgroup& box) {
  // 1000 rounds of 1 ms. Running out of time is not reported here; the caller's own check of the
  // count shows it.
  for (int i = 0; i < 1000 && box.processCount() == 0; ++i) ::usleep(1000);
}

TEST(BoxCgroup, MakesItsFoldersAndRemovesThem) {
  BOX_OR_SKIP(box);
  ASSERT_FALSE(box->folders().empty());
  for (const std::string& folder : box->folders()) EXPECT_TRUE(exists(folder)) << folder;
  // A v1 box is joined through one descriptor for each of its folders, a v2 box through a single
  // one.
  EXPECT_EQ(box->version() == 1 ? box->folders().size() : 1u, box->joinDescriptors().size());
  std::string why;
  ASSERT_TRUE(box->setLimits(64 * MiB, 16, why)) << why;
  EXPECT_EQ(0u, box->processCount());
  EXPECT_FALSE(box->usage().memoryLimitHit);
  // A copy, since the paths are needed once the box has removed its folders.
  const std::vector<std::string> folders = box->folders();
  ASSERT_TRUE(box->remove(why)) << why;
  for (const std::string& folder : folders) EXPECT_FALSE(exists(folder)) << folder;
}

TEST(BoxCgroup, RefusesABadNameAndATakenOne) {
  std::string why;
  // The name is refused for its form, so this part holds even on a machine where no cgroup can be
  // made.
  EXPECT_EQ(nullptr, BoxCgroup::create("../escape", why));
  EXPECT_NE(std::string::npos, why.find("cannot name a cgroup")) << why;
  // Made by hand rather than with BOX_OR_SKIP because the same name is used a second time.
  const std::string name = freshName();
  auto first = BoxCgroup::create(name, why);
  if (!first) GTEST_SKIP() << "no cgroup can be made here: " << why;
  EXPECT_EQ(nullptr, BoxCgroup::create(name, why));
  EXPECT_NE(std::string::npos, why.find("exists already")) << why;
  // The refused second one took nothing of the first away.
  for (const std::string& folder : first->folders()) EXPECT_TRUE(exists(folder)) << folder;
}

TEST(BoxCgroup, CountsTheCpuOfChildrenTheKernelReaps) {
  BOX_OR_SKIP(box);
  const pid_t child = startInBox(*box, [] { return spinAutoReapedChildren(4, 0.05); });
  const int status = waitFor(child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const CgroupUsage usage = box->usage();
  // Four children of 0.05 s make 0.2 s; the 5% allowance lowers the bar to 0.19 s.
  EXPECT_GE(usage.cpuSeconds, 4 * 0.05 * 0.95);
  EXPECT_EQ(0u, box->processCount());
}

TEST(BoxCgroup, CountsMemoryThatNoProcessMaps) {
  BOX_OR_SKIP(box);
  std::string why;
  // The limit lies far above the 48 MiB used, so the peak comes from the child's use and not from
  // the limit.
  ASSERT_TRUE(box->setLimits(256 * MiB, 0, why)) << why;
  const std::string shm = "/dev/shm/" + freshName();
  const pid_t child = startInBox(*box, [&] {
    // Both held at once: 24 MiB in a memfd, 24 MiB in a /dev/shm file.
    const int memory = static_cast<int>(::syscall(SYS_memfd_create, "box", 0));
    // O_EXCL makes a leftover file of the same name an error, so the pages counted are the child's
    // own.
    const int shared = ::open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (memory < 0 || shared < 0) return 1;
    // The second fill is skipped when the first fails. Both descriptors stay open until the child
    // ends, which keeps the pages alive even after the file is unlinked.
    const int failed = fill(memory, 24 * MiB) || fill(shared, 24 * MiB);
    ::unlink(shm.c_str());
    return failed ? 2 : 0;
  });
  // The unlink that follows is for a child that ended before its own; otherwise it finds nothing
  // and its failure does not matter.
  const int status = waitFor(child);
  ::unlink(shm.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const CgroupUsage usage = box->usage();
  EXPECT_TRUE(usage.peakExact);
  // 48 MiB is the sum of the two. A count that missed either of them would stay near 24 MiB.
  EXPECT_GE(usage.peakMemoryBytes, 48 * MiB);
  EXPECT_FALSE(usage.memoryLimitHit);
}

TEST(BoxCgroup, SeesTheMemoryLimitHit) {
  BOX_OR_SKIP(box);
  std::string why;
  ASSERT_TRUE(box->setLimits(32 * MiB, 0, why)) << why;
  const pid_t child = startInBox(*box, [] {
    const int memory = static_cast<int>(::syscall(SYS_memfd_create, "box", 0));
    if (memory < 0) return 1;
    // Status 3 stands for the refusal the test accepts. Writing all 96 MiB, or failing for some
    // other reason, gives 0 and fails the check below.
    return fill(memory, 96 * MiB) == ENOMEM ? 3 : 0;
  });
  const int status = waitFor(child);
  // Killed by the kernel, or refused the memory: never all of it.
  EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGKILL : WEXITSTATUS(status) == 3)
      << status;
  const CgroupUsage usage = box->usage();
  // Expected whichever way the limit stopped the child, while memoryLimitHit is asked for only
  // when the kernel killed it.
  EXPECT_TRUE(usage.memoryLimitReached);
  if (WIFSIGNALED(status)) {
    EXPECT_TRUE(usage.memoryLimitHit);
  }
  // The peak may pass the 32 MiB limit by 1 MiB at most, and must come near enough to show that
  // the child really filled the box.
  EXPECT_LE(usage.peakMemoryBytes, 33 * MiB);
  EXPECT_GE(usage.peakMemoryBytes, 24 * MiB);
}

TEST(BoxCgroup, LimitsTheNumberOfProcesses) {
  BOX_OR_SKIP(box);
  std::string why;
  ASSERT_TRUE(box->setLimits(0, 8, why)) << why;
  const pid_t child = startInBox(*box, [] {
    int started = 0;
    // Each grandchild sleeps and so keeps its place in the count. The bound of 50 ends the loop if
    // the limit does not work, and lets the number fit in an exit status.
    for (; started < 50; ++started) {
      const pid_t grandchild = ::fork();
      if (grandchild < 0) break;
      if (grandchild == 0) {
        ::pause();
        ::_exit(0);
      }
    }
    return started;
  });
  const int status = waitFor(child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(7, WEXITSTATUS(status));  // the child itself is the eighth
  // The child has ended and been reaped, but its seven sleepers live on in the box. They are not
  // this test's children, so killAll() has to deal with them.
  EXPECT_EQ(7u, box->processCount());
  EXPECT_TRUE(box->killAll());
  EXPECT_EQ(0u, box->processCount());
}

TEST(BoxCgroup, KillsATreeThatForksHidesAndStops) {
  BOX_OR_SKIP(box);
  std::string why;
  // The limit of 64 processes also bounds the endless forking below, should the kill fail.
  ASSERT_TRUE(box->setLimits(256 * MiB, 64, why)) << why;
  int ready[2];
  ASSERT_EQ(0, ::pipe(ready));
  const pid_t child = startInBox(*box, [&] {
    // A session of its own, a stopped process, and an orphan that forks
    // short-lived children without end.
    ::setsid();
    const pid_t stopped = ::fork();
    if (stopped == 0) {
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    // Two forks: the process between them ends at once, which makes the inner one an orphan that a
    // walk down the child's family tree would miss. The orphan ignores SIGCHLD, so its dead
    // children leave no zombies to use up the process limit.
    if (::fork() == 0) {
      if (::fork() == 0) {
        ::signal(SIGCHLD, SIG_IGN);
        (void)!::write(ready[1], "x", 1);
        for (;;) {
          if (::fork() == 0) ::_exit(0);
        }
      }
      ::_exit(0);
    }
    ::pause();
    return 0;
  });
  ASSERT_NO_FATAL_FAILURE(awaitReady(ready));
  // The child, the stopped process and the orphan. Short-lived children may add to this, so the
  // exact number is not fixed.
  EXPECT_GE(box->processCount(), 3u);
  expectKillAllEnds(*box, child);
}

// A thread group whose first thread has ended: the leader is a zombie, its
// other thread lives on and holds the memory.
TEST(BoxCgroup, KillsAGroupWhoseLeaderIsAZombie) {
  BOX_OR_SKIP(box);
  int ready[2];
  ASSERT_EQ(0, ::pipe(ready));
  const pid_t child = startInBox(*box, [&] {
    pthread_t thread;
    // pthread_create() takes a plain function pointer, which a lambda with captures cannot become.
    // A static variable is reachable without a capture.
    static int readyFd;
    readyFd = ready[1];
    if (::pthread_create(
            &thread, nullptr,
            [](void*) -> void* {
              void* memory = ::mmap(nullptr, 32 * MiB, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
              // Writing to the pages is what makes the kernel provide and charge them; the mapping
              // alone would not show in the peak.
              if (memory != MAP_FAILED) std::memset(memory, 'x', 32 * MiB);
              (void)!::write(readyFd, "x", 1);
              for (;;) ::pause();
            },
            nullptr) != 0) {
      return 1;
    }
    ::syscall(SYS_exit, 0);  // this thread only
    // Not reached: the raw exit call has ended this thread, where _exit() would have ended the
    // whole group and its memory with it.
    return 0;
  });
  ASSERT_NO_FATAL_FAILURE(awaitReady(ready));
  // The group counts as one process, whether or not its leader has already become a zombie when
  // the count is read.
  EXPECT_EQ(1u, box->processCount());
  EXPECT_GE(box->usage().peakMemoryBytes, 32 * MiB);
  expectKillAllEnds(*box, child);
}

TEST(BoxCgroup, JoinsAChildThatWaitsForIt) {
  BOX_OR_SKIP(box);
  int go[2];
  ASSERT_EQ(0, ::pipe(go));
  // Forked without startInBox(), so the child begins outside the box and stays blocked on the pipe
  // until the parent has moved it in.
  const pid_t child = ::fork();
  if (child == 0) {
    char byte;
    if (::read(go[0], &byte, 1) != 1) ::_exit(1);
    // The CPU is used after the move, since a cgroup counts what a process uses while it is a
    // member.
    spin(0.05);
    ::_exit(0);
  }
  ::close(go[0]);
  std::string why;
  EXPECT_TRUE(box->joinPid(child, why)) << why;
  EXPECT_EQ(1u, box->processCount());
  ASSERT_EQ(1, ::write(go[1], "x", 1));
  ::close(go[1]);
  const int status = waitFor(child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GE(box->usage().cpuSeconds, 0.05 * 0.95);
  // waitFor() has reaped the child, so its process id no longer names a process that could join.
  EXPECT_FALSE(box->joinPid(child, why));  // gone
  EXPECT_FALSE(why.empty());
}

TEST(BoxCgroup, ResetStartsTheNextRunAfresh) {
  BOX_OR_SKIP(box);
  std::string why;
  ASSERT_TRUE(box->setLimits(32 * MiB, 16, why)) << why;
  // Gives 0 only when the memfd was made and filled completely, so the same helper serves runs
  // that should fit and runs that should not.
  const auto writeMemfd = [](std::uint64_t bytes) {
    const int memory = static_cast<int>(::syscall(SYS_memfd_create, "box", 0));
    return memory >= 0 && fill(memory, bytes) == 0 ? 0 : 1;
  };
  // The first run spins, and dies of its memory; a sleeper outlives it.
  const pid_t first = startInBox(*box, [&] {
    if (::fork() == 0) {
      ::pause();
      ::_exit(0);
    }
    spin(0.1);
    return writeMemfd(96 * MiB);
  });
  // The status is left unchecked, as the child may be killed or merely refused the memory; the
  // usage tells that the limit was reached.
  waitFor(first);
  CgroupUsage usage = box->usage();
  EXPECT_GE(usage.cpuSeconds, 0.1 * 0.95);
  EXPECT_TRUE(usage.memoryLimitReached);
  ASSERT_TRUE(box->reset(why)) << why;
  // Read again because `usage` is a copy taken before the reset. The count of 0 then shows that
  // the reset also ended the sleeper.
  usage = box->usage();
  EXPECT_EQ(0u, box->processCount());
  EXPECT_LT(usage.cpuSeconds, 0.01);
  EXPECT_LT(usage.peakMemoryBytes, 4 * MiB);
  EXPECT_FALSE(usage.memoryLimitHit);
  EXPECT_FALSE(usage.memoryLimitReached);

  // The second run's figures are its own, under the same limits.
  const pid_t second = startInBox(*box, [&] { return writeMemfd(8 * MiB); });
  const int status = waitFor(second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  usage = box->usage();
  EXPECT_GE(usage.peakMemoryBytes, 8 * MiB);
  // The bounds separate the runs: the first one's peak, near 32 MiB, would break the 20 MiB bound,
  // and its 0.1 s of CPU the 0.05 s one.
  EXPECT_LT(usage.peakMemoryBytes, 20 * MiB);
  EXPECT_LT(usage.cpuSeconds, 0.05);
  EXPECT_FALSE(usage.memoryLimitHit);
  const pid_t third = startInBox(*box, [&] { return writeMemfd(96 * MiB); });
  waitFor(third);
  EXPECT_TRUE(box->usage().memoryLimitReached);  // the limit held after the reset
}

TEST(BoxCgroup, GoingKillsWhatIsLeftAndRemovesItsFolders) {
  BOX_OR_SKIP(box);
  const pid_t child = startInBox(*box, [] {
    ::pause();
    return 0;
  });
  // Once it is in, it shows in the count.
  waitUntilJoined(*box);
  ASSERT_EQ(1u, box->processCount());
  // Copied because the next line destroys the box: this is the reset() of unique_ptr, not the
  // reset() of BoxCgroup that prepares another run.
  const std::vector<std::string> folders = box->folders();
  box.reset();
  for (const std::string& folder : folders) EXPECT_FALSE(exists(folder)) << folder;
  // The box kills the child but does not reap it; that is left to the parent, and the status
  // proves how the child ended.
  const int status = waitFor(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// A v2 cgroup counts CPU and kills through cgroup.kill even where the
// hierarchy has no memory controller to give (as where v1 holds it).
TEST(BoxCgroup, AV2CgroupCountsAndKills) {
  CgroupChoice choice;
  choice.hierarchy = CgroupChoice::Hierarchy::v2;
  // Lets the box be made on a v2 hierarchy that cannot limit memory or processes, instead of being
  // refused there.
  choice.needMemoryAndPids = false;
  BOX_OR_SKIP(box, choice);
  EXPECT_EQ(2, box->version());
  EXPECT_GE(box->folderDescriptor(), 0);
  std::string why;
  // Two zeros ask for no limit, which needs no controller. The 64 MiB asked for next must fail
  // rather than be silently ignored.
  EXPECT_TRUE(box->setLimits(0, 0, why)) << why;
  EXPECT_FALSE(box->setLimits(64 * MiB, 0, why));
  const pid_t spinner = startInBox(*box, [] { return spinAutoReapedChildren(2, 0.05); });
  const int status = waitFor(spinner);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GE(box->usage().cpuSeconds, 2 * 0.05 * 0.95);
  const pid_t sleeper = startInBox(*box, [] {
    ::pause();
    return 0;
  });
  waitUntilJoined(*box);
  EXPECT_EQ(1u, box->processCount());
  // The sleeper is still running here, so the reset has to kill it as well as start the CPU count
  // again.
  ASSERT_TRUE(box->reset(why)) << why;
  const int killed = waitFor(sleeper);
  EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
  EXPECT_LT(box->usage().cpuSeconds, 0.01);
}

// What a box costs on this machine, to choose between a fresh cgroup per
// test and one per job slot, reset between tests. Run by hand:
//   cgroup_test --gtest_also_run_disabled_tests --gtest_filter='*Cost*'
TEST(BoxCgroup, DISABLED_Cost) {
  using Clock = std::chrono::steady_clock;
  constexpr int ROUNDS = 200;
  // Takes the total over all rounds and returns the mean of one: 20 ms in total is 100 µs each.
  const auto microseconds = [](Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count() / ROUNDS;
  };
  std::string why;
  // A child that only joins and ends, to count fork and wait apart.
  const auto run = [](const BoxCgroup* box) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // A null box leaves the join out, which gives the baseline of fork, exit and wait.
      if (box && BoxCgroup::joinSelf(box->joinDescriptors()) != 0) ::_exit(100);
      ::_exit(0);
    }
    waitFor(pid);
  };
  Clock::time_point start = Clock::now();
  for (int i = 0; i < ROUNDS; ++i) run(nullptr);
  const double forkAndWait = microseconds(Clock::now() - start);

  Clock::duration create{}, limits{}, join{}, destroy{};
  for (int i = 0; i < ROUNDS; ++i) {
    Clock::time_point at = Clock::now();
    auto box = BoxCgroup::create(freshName(), why);
    if (!box) GTEST_SKIP() << "no cgroup can be made here: " << why;
    create += Clock::now() - at;
    at = Clock::now();
    ASSERT_TRUE(box->setLimits(256 * MiB, 64, why)) << why;
    limits += Clock::now() - at;
    at = Clock::now();
    // This time includes the fork, exit and wait; the join's own cost is the difference from
    // forkAndWait.
    run(box.get());
    join += Clock::now() - at;
    at = Clock::now();
    box.reset();
    destroy += Clock::now() - at;
  }
  // From here a single box serves all the rounds, as one box per job slot would.
  auto box = BoxCgroup::create(freshName(), why);
  ASSERT_TRUE(box) << why;
  ASSERT_TRUE(box->setLimits(256 * MiB, 64, why)) << why;
  Clock::duration reset{}, usage{}, kill{};
  for (int i = 0; i < ROUNDS; ++i) {
    // A process passes through the box first, outside the timing, so that each reset follows some
    // use.
    run(box.get());
    Clock::time_point at = Clock::now();
    ASSERT_TRUE(box->reset(why)) << why;
    reset += Clock::now() - at;
    at = Clock::now();
    box->usage();
    usage += Clock::now() - at;
    // A process left behind, killed.
    const pid_t sleeper = startInBox(*box, [] {
      ::pause();
      return 0;
    });
    while (box->processCount() == 0) ::usleep(100);
    // The clock starts once the sleeper is counted in the box, so starting it is not part of the
    // kill's cost. Its reaping below is left out too.
    at = Clock::now();
    ASSERT_TRUE(box->killAll());
    kill += Clock::now() - at;
    waitFor(sleeper);
  }
  std::printf(
      "cgroup v%d, µs each: create %.0f, setLimits %.0f, fork+join+exit+wait %.0f "
      "(fork+exit+wait alone %.0f), destroy %.0f; reset %.0f; usage %.0f; "
      "killAll of one sleeper %.0f\n",
      box->version(), microseconds(create), microseconds(limits), microseconds(join), forkAndWait,
      microseconds(destroy), microseconds(reset), microseconds(usage), microseconds(kill));
}

}  // namespace
