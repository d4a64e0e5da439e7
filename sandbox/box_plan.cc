#include "sandbox/box_plan.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/posix/posix_errors.h"
#include "sandbox/cpu_time.h"

namespace sandbox {

using platform::errnoText;

namespace {

// System folders the box shows read-only, where the machine has them. A
// top-level symbolic link (/bin -> usr/bin) is made again in the box.
constexpr const char* SYSTEM_PATHS[] = {"/usr",   "/bin",    "/sbin", "/lib", "/lib32",
                                        "/lib64", "/libx32", "/etc",  "/opt"};
constexpr const char* DEVICES[] = {"null", "zero", "full", "random", "urandom"};
// Each tmpfs of the box holds at most this many files: enough
// for any program, few enough that emptying it is quick.
constexpr std::uint64_t SCRATCH_FILES = 4096;
constexpr std::uint64_t DEFAULT_SCRATCH_BYTES = 64u << 20;

bool isUnder(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

std::string underRoot(const std::string& path) {
  return std::string(BOX_ROOT) + path;
}

// Adds the folders leading to path (under the new root), parents first.
void addFolders(BoxPlan& plan, const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    bool known = false;
    for (const BoxPath& made : plan.folders) known = known || made.path == underRoot(folder);
    if (!known) plan.folders.push_back({underRoot(folder), plan.nameOf(folder)});
  }
}

void show(BoxPlan& plan, const std::string& path, bool folder, bool writable, bool device) {
  addFolders(plan, path);
  if (folder) addFolders(plan, path + "/");
  plan.shown.push_back({path, underRoot(path), folder, writable, device, plan.nameOf(path)});
}

// The system's folders, and its top-level links made again; the folders
// shown come back in systemFolders.
void showSystem(BoxPlan& plan, std::vector<std::string>& systemFolders) {
  for (const char* path : SYSTEM_PATHS) {
    struct stat info;
    if (::lstat(path, &info) != 0) continue;
    if (S_ISLNK(info.st_mode)) {
      char text[4096];
      const ssize_t n = ::readlink(path, text, sizeof text - 1);
      if (n <= 0) continue;
      plan.links.push_back(
          {{underRoot(path), plan.nameOf(path)}, std::string(text, static_cast<std::size_t>(n))});
    } else if (S_ISDIR(info.st_mode)) {
      show(plan, path, true, false, false);
      systemFolders.push_back(path);
    }
  }
}

// The program and the other paths, unless a system folder shows them.
bool showGiven(const BoxSettings& settings, const std::vector<std::string>& systemFolders,
               BoxPlan& plan, std::string& failure) {
  std::vector<std::string> given = settings.readOnlyPaths;
  given.insert(given.begin(), settings.program);
  for (const std::string& path : given) {
    // Shown where its links lead: a link itself would lead nowhere in the box.
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) {
      failure = "cannot show " + path + " in the box: " + errnoText(errno);
      return false;
    }
    bool shownAlready = false;
    for (const std::string& folder : systemFolders) shownAlready |= isUnder(resolved, folder);
    if (shownAlready) continue;
    struct stat info;
    if (::stat(resolved, &info) != 0) {
      failure = "cannot show " + std::string(resolved) + " in the box: " + errnoText(errno);
      return false;
    }
    show(plan, resolved, S_ISDIR(info.st_mode), false, false);
  }
  return true;
}

// The working folder: a tmpfs of the box's own, or the machine's folder
// shown writable.
bool placeWorkingFolder(const BoxSettings& settings, const std::vector<std::string>& systemFolders,
                        const std::string& scratchOptions, BoxPlan& plan, std::string& failure) {
  const std::string& work = settings.workingDirectory;
  plan.workingDirectory = {work.empty() ? "/" : work, plan.nameOf(work.empty() ? "/" : work)};
  if (work.empty()) return true;
  // A scratch working folder may lie in the box's /dev/shm, which is made
  // again with it, but nowhere else in its /dev.
  const bool inShm =
      settings.scratchWorkingDirectory && isUnder(work, "/dev/shm") && work != "/dev/shm";
  bool clash = work[0] != '/' || work == "/" || work == "/tmp" || work == "/proc" ||
               (isUnder(work, "/dev") && !inShm) || isUnder(work, "/proc");
  for (const std::string& folder : systemFolders) clash = clash || isUnder(work, folder);
  for (const Shown& shown : plan.shown) clash = clash || isUnder(work, shown.source);
  if (clash) {
    failure = "cannot make " + work + " the box's working folder";
    return false;
  }
  if (settings.scratchWorkingDirectory) {
    addFolders(plan, work + "/");
    plan.scratchWork = true;
    plan.work = {underRoot(work),
                 work,
                 plan.workingDirectory.name,
                 0,
                 "tmpfs",
                 MS_NOSUID | MS_NODEV,
                 "mode=0755" + scratchOptions};
    plan.workUnderTmp = isUnder(work, "/tmp");
    plan.workUnderShm = inShm;
  } else {
    show(plan, work, true, true, false);
  }
  return true;
}

// The names of the files placed into the working folder before each run
// and taken out after it.
bool planRunFiles(const BoxSettings& settings, BoxPlan& plan, std::string& failure) {
  for (const std::vector<std::string>* names : {&settings.placedFiles, &settings.takenFiles}) {
    for (const std::string& name : *names) {
      if (settings.workingDirectory.empty() || name.empty() || name == "." || name == ".." ||
          name.find('/') != std::string::npos) {
        failure = "cannot put " + name + " in the box's working folder";
        return false;
      }
      const std::string path = settings.workingDirectory + "/" + name;
      (names == &settings.placedFiles ? plan.placed : plan.taken)
          .push_back({path, plan.nameOf(path)});
    }
  }
  if (3 + plan.placed.size() + plan.taken.size() + settings.cgroupJoinCount >
      MOST_RUN_DESCRIPTORS) {
    failure = "too many files for the box's working folder";
    return false;
  }
  plan.takenBytes = settings.outputBytes > 0 ? settings.outputBytes + 1 : 0;
  return true;
}

OwnMount ownMount(BoxPlan& plan, const std::string& path, mode_t mode, const char* type,
                  unsigned long flags, std::string options) {
  return {underRoot(path), path, plan.nameOf(path), mode, type, flags, std::move(options)};
}

// /dev, /dev/shm, /tmp and /proc of the box's own, the devices shown in
// its /dev and the links there.
void planOwnFiles(const std::string& scratchOptions, BoxPlan& plan) {
  plan.dev = ownMount(plan, "/dev", 0755, "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755,size=64k");
  plan.shm = ownMount(plan, "/dev/shm", 01777, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                      "mode=1777" + scratchOptions);
  plan.tmp =
      ownMount(plan, "/tmp", 01777, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777" + scratchOptions);
  plan.proc = ownMount(plan, "/proc", 0555, "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "");
  for (const char* name : {"fd", "stdin", "stdout", "stderr"}) {
    const std::string fd = std::string_view(name) == "fd"       ? ""
                           : std::string_view(name) == "stdin"  ? "/0"
                           : std::string_view(name) == "stdout" ? "/1"
                                                                : "/2";
    const std::string path = "/dev/" + std::string(name);
    plan.deviceLinks.push_back({{underRoot(path), plan.nameOf(path)}, "/proc/self/fd" + fd});
  }
  for (const char* device : DEVICES) {
    const std::string path = std::string("/dev/") + device;
    plan.shown.push_back({path, underRoot(path), false, true, true, plan.nameOf(path)});
  }
}

// The program's command line, environment and limits.
void planProgram(const BoxSettings& settings, BoxPlan& plan) {
  plan.program = {settings.program, plan.nameOf(settings.program)};
  plan.argumentStrings.push_back(settings.program);
  plan.argumentStrings.insert(plan.argumentStrings.end(), settings.arguments.begin(),
                              settings.arguments.end());
  for (std::string& argument : plan.argumentStrings) plan.argv.push_back(argument.data());
  plan.argv.push_back(nullptr);
  plan.environmentStrings = settings.environment;
  for (std::string& entry : plan.environmentStrings) plan.envp.push_back(entry.data());
  plan.envp.push_back(nullptr);
  plan.cgroupJoinCount = settings.cgroupJoinCount;
  plan.programStack.resize(64 * 1024);
  if (settings.cpuSeconds > 0) plan.cpu = cpuBackstop(settings.cpuSeconds);
  // An output of exactly the limit is within it: one byte more is not.
  if (settings.outputBytes > 0) {
    plan.output = {settings.outputBytes + 1, settings.outputBytes + 1};
  }
}

// What a fresh /tmp and /dev/shm are made of again between runs, and room
// for the fingerprints of their folders.
void planScratch(BoxPlan& plan) {
  const std::string rootTmp = underRoot("/tmp/"), rootShm = underRoot("/dev/shm/");
  for (const BoxPath& folder : plan.folders) {
    if (folder.path.starts_with(rootTmp)) {
      plan.tmpFolders.push_back({folder.path.substr(std::strlen(BOX_ROOT)), folder.name});
    } else if (folder.path.starts_with(rootShm)) {
      plan.shmFolders.push_back({folder.path.substr(std::strlen(BOX_ROOT)), folder.name});
    }
  }
  plan.shmFolderPrints.resize(plan.shmFolders.size());
  for (std::size_t i = 0; i < plan.shown.size(); ++i) {
    if (plan.shown[i].source.starts_with("/tmp/")) plan.tmpShown.push_back(i);
    if (plan.shown[i].source.starts_with("/dev/shm/")) plan.shmShown.push_back(i);
  }
  plan.tmpFolderPrints.resize(plan.tmpFolders.size());
}

}  // namespace

int BoxPlan::nameOf(std::string path) {
  names.push_back(std::move(path));
  return static_cast<int>(names.size()) - 1;
}

std::string BoxPlan::nameAt(int item) const {
  return item >= 0 && static_cast<std::size_t>(item) < names.size()
             ? names[static_cast<std::size_t>(item)]
             : std::string();
}

bool planBox(const BoxSettings& settings, BoxPlan& plan, std::string& failure) {
  plan.rootName = plan.nameOf("/");
  const std::uint64_t bytes =
      settings.scratchBytes > 0 ? settings.scratchBytes : DEFAULT_SCRATCH_BYTES;
  const std::string scratchOptions =
      ",size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(SCRATCH_FILES);
  std::vector<std::string> systemFolders;
  showSystem(plan, systemFolders);
  if (!showGiven(settings, systemFolders, plan, failure) ||
      !placeWorkingFolder(settings, systemFolders, scratchOptions, plan, failure) ||
      !planRunFiles(settings, plan, failure)) {
    return false;
  }
  planOwnFiles(scratchOptions, plan);
  planProgram(settings, plan);
  planScratch(plan);
  return true;
}

}  // namespace sandbox
