/*
 * Times the solution and checker pair over a run of numbered tests, once driven from C and once
 * from a generated dash script. Both timing functions prepare one folder per slot, start the
 * clock, launch one process per slot on its own range of tests, and stop the clock once all of
 * them have been reaped. Loops share no output files, since each writes out.txt and result.txt in
 * its slot's folder. The script must have been written before the dash loops are timed.
 */
#include "bench/tight_loop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

extern char** environ;

namespace bench {
namespace {

// The tests of loop `slot` of `loops`: an N-th of them, in order.
int firstOf(const LoopSetting& setting, int slot, int loops) {
  // Integer division spreads the remainder: 10 tests over 4 loops give 1-2, 3-5, 6-7 and 8-10.
  // With more loops than tests some ranges are empty (first above last), and such a loop succeeds
  // without running anything.
  return slot * setting.count / loops + 1;
}
int lastOf(const LoopSetting& setting, int slot, int loops) {
  return (slot + 1) * setting.count / loops;
}

std::string folderOf(const LoopSetting& setting, const char* kind, int slot) {
  const std::string folder = setting.scratch + "/" + kind + "-" + std::to_string(slot);
  ::mkdir(folder.c_str(), 0755);
  return folder;
}

// Spawns argv with the file actions given and waits for it; whether it
// exited 0.
bool spawnAndWait(std::vector<std::string> argv, const posix_spawn_file_actions_t* actions) {
  std::vector<char*> args;
  // These pointers refer to the strings in argv, which must stay unchanged until the spawn.
  // posix_spawn does not search PATH, so argv[0] has to be a path.
  for (std::string& each : argv) args.push_back(each.data());
  args.push_back(nullptr);
  pid_t pid;
  if (::posix_spawn(&pid, args[0], actions, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One C loop over tests first..last in folder: true when every run exited 0.
bool cLoop(const LoopSetting& setting, int first, int last, const std::string& folder) {
  const std::string output = folder + "/out.txt";
  const std::string result = folder + "/result.txt";
  for (int n = first; n <= last; ++n) {
    const std::string test = setting.tests + "/x_" + std::to_string(n);
    const std::string input = test + ".tst";
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0666);
    const bool solved = spawnAndWait({setting.solution}, &actions);
    ::posix_spawn_file_actions_destroy(&actions);
    // The checker starts only after the solution has exited 0, so it reads a finished out.txt. The
    // first failure ends this loop.
    if (!solved || !spawnAndWait({setting.checker, input, output, test + ".ans", result}, nullptr))
      return false;
  }
  return true;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Waits for every pid; whether all exited 0.
bool waitAll(const std::vector<pid_t>& pids) {
  bool fine = true;
  for (pid_t pid : pids) {
    int status = 0;
    // fine comes last so that waitpid still runs after an earlier failure; put first, it would
    // short-circuit and leave children unreaped.
    fine =
        ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && fine;
  }
  return fine;
}

}  // namespace

bool writeDashLoop(const std::string& path) {
  std::ofstream script(path);
  // Only dash's builtins between the two programs: no seq, no expr.
  script << "# dash SCRIPT FIRST LAST, with SOLUTION, CHECKER and TESTS set\n"
            "n=$1\n"
            "while [ \"$n\" -le \"$2\" ]; do\n"
            "  t=$TESTS/x_$n\n"
            "  \"$SOLUTION\" < \"$t.tst\" > out.txt || exit 1\n"
            "  \"$CHECKER\" \"$t.tst\" out.txt \"$t.ans\" result.txt || exit 1\n"
            "  n=$((n + 1))\n"
            "done\n";
  // Flushing here brings a failed write into the stream's state before it is returned; a failed
  // open shows there too.
  return static_cast<bool>(script.flush());
}

double cLoops(const LoopSetting& setting, int loops) {
  std::vector<std::string> folders;
  for (int slot = 0; slot < loops; ++slot) folders.push_back(folderOf(setting, "c", slot));
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  for (int slot = 0; slot < loops; ++slot) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::_exit(cLoop(setting, firstOf(setting, slot, loops), lastOf(setting, slot, loops),
                    folders[static_cast<std::size_t>(slot)])
                  ? 0
                  : 1);
    }
    // Loops already started are still waited for below; the shortfall in pids then turns the
    // result into a failure.
    if (pid < 0) break;
    pids.push_back(pid);
  }
  const bool fine = waitAll(pids) && static_cast<int>(pids.size()) == loops;
  const double taken = seconds(start);
  if (!fine) std::fprintf(stderr, "a C loop failed\n");
  return fine ? taken : -1;
}

double dashLoops(const LoopSetting& setting, int loops) {
  std::vector<std::string> folders;
  for (int slot = 0; slot < loops; ++slot) folders.push_back(folderOf(setting, "dash", slot));
  // This is the script's whole environment, passed on to the solution and checker, whereas the C
  // loops hand down the benchmark's own.
  std::vector<std::string> environment{"SOLUTION=" + setting.solution, "CHECKER=" + setting.checker,
                                       "TESTS=" + setting.tests, "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (std::string& each : environment) env.push_back(each.data());
  env.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  for (int slot = 0; slot < loops; ++slot) {
    std::vector<std::string> argv{"dash", setting.dash,
                                  std::to_string(firstOf(setting, slot, loops)),
                                  std::to_string(lastOf(setting, slot, loops))};
    std::vector<char*> args;
    for (std::string& each : argv) args.push_back(each.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addchdir_np(&actions,
                                           folders[static_cast<std::size_t>(slot)].c_str());
    pid_t pid;
    // dash itself is looked up on the benchmark's PATH, not the one in env. The child changes
    // folder first, so the script's relative out.txt and result.txt land in its slot's folder, and
    // setting.dash must be absolute.
    const int error = ::posix_spawnp(&pid, "dash", &actions, nullptr, args.data(), env.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) break;
    pids.push_back(pid);
  }
  const bool fine = waitAll(pids) && static_cast<int>(pids.size()) == loops;
  const double taken = seconds(start);
  if (!fine) std::fprintf(stderr, "a dash loop failed (is dash installed?)\n");
  return fine ? taken : -1;
}

}  // namespace bench
