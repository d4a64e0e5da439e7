// A box's cgroup on the v1 hierarchies, as root: one folder in each of the
// memory, cpuacct and pids hierarchies (and freezer, where mounted, to kill
// a forking tree at once), each under this process's cgroup in that
// hierarchy, or its root when that is not writable, so that box limits
// nest inside the judge's own. Controllers mounted together share a folder.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/posix_errors.h"
#include "sandbox/cgroup_common.h"

namespace sandbox {

using platform::errnoText;

namespace {

// A peak this close to the memory limit means the limit was reached: the
// kernel charges up to 64 pages at a time.
constexpr std::uint64_t LIMIT_MARGIN_PAGES = 64;

// Makes the box's folder in the hierarchy of one controller, mounted at
// mount: under this process's cgroup there, or else the root the mount
// shows. made with the folder added; taken, with why, when a cgroup of that
// name is there already; refused, with why each place refused it.
enum class Made { made, taken, refused };
Made makeFolderOf(const std::string& name, const char* controller, const CgroupMount& mount,
                  const std::vector<CgroupMembership>& memberships,
                  std::vector<CgroupFolder>& folders, std::string& why) {
  std::vector<std::string> places;
  for (const CgroupMembership& membership : memberships) {
    if (contains(membership.controllers, controller) && cgroupFolder(mount, membership.path)) {
      places.push_back(membership.path);
    }
  }
  if (!contains(places, mount.root)) places.push_back(mount.root);
  for (const std::string& place : places) {
    const std::string parent = *cgroupFolder(mount, place);
    const std::string folder = parent + "/" + name;
    const int error = makeFolder(folder);
    if (error == 0) {
      folders.push_back(CgroupFolder{folder, childPath(place, name), {std::string(controller)}});
      return Made::made;
    }
    if (error == EEXIST) {
      why = folder + " exists already";
      return Made::taken;
    }
    why += (why.empty() ? "" : "; ") + parent + ": " + errnoText(error);
    if (!refusedHere(error)) break;
  }
  return Made::refused;
}

class CgroupV1 final : public CgroupFolders {
 public:
  static std::unique_ptr<BoxCgroup> make(const std::string& name,
                                         const std::vector<CgroupMembership>& memberships,
                                         const std::vector<CgroupMount>& mounts, std::string& why);
  ~CgroupV1() override { removeAtEnd(); }

  int version() const override { return 1; }
  bool usage(CgroupUsage& figures, std::string& why) const override;

 private:
  // The files read and written after creation, kept open.
  struct Files {
    CgroupFile memoryLimit;   // memory.limit_in_bytes
    CgroupFile swapLimit;     // memory.memsw.limit_in_bytes, where swap is counted
    CgroupFile failures;      // memory.failcnt
    CgroupFile swapFailures;  // memory.memsw.failcnt, where swap is counted
    CgroupFile events;        // memory.oom_control
    CgroupFile cpu;           // cpuacct.usage
    CgroupFile tasksLimit;    // pids.max
    CgroupFile freezer;       // freezer.state, where the freezer is mounted
    CgroupFile peak;          // memory[.memsw].max_usage_in_bytes, reset by writing 0
    CgroupFile plainPeak;     // memory.max_usage_in_bytes, where swap is counted
    CgroupFile usage;         // memory.usage_in_bytes
    CgroupFile tasks;         // pids.current
  };

  const std::string& folderOfController(const char* controller) const {
    return folderList()[static_cast<std::size_t>(folderOf(controller))].path;
  }
  bool openFiles(std::string& why) override;
  void closeFiles() override { files_ = Files(); }
  bool applyLimits(std::string& why) override;
  bool readBases(std::string& why) override;
  bool restart(std::string& why) override;
  std::optional<std::uint64_t> leftoverBytes() const override;
  bool emptyAtOnce() const override;
  // The number in a kept file, or none.
  static std::optional<std::uint64_t> numberIn(const CgroupFile& file);
  bool sameHierarchy(const CgroupMembership& membership, const Folder& folder) const override {
    return std::any_of(folder.controllers.begin(), folder.controllers.end(),
                       [&](const std::string& controller) {
                         return contains(membership.controllers, controller);
                       });
  }
  bool killAtOnce() override { return false; }  // v1 has no cgroup.kill
  bool canFreeze() const override { return files_.freezer.isOpen(); }
  bool freeze(bool frozen) override;

  Files files_;
  // The limit as the kernel keeps it, rounded down to pages.
  std::uint64_t effectiveMemoryLimit_ = 0;
  // Counters the kernel cannot reset: their values when the run began.
  std::uint64_t cpuBase_ = 0;
  std::uint64_t oomKillBase_ = 0;
  std::uint64_t failBase_ = 0;
};

bool CgroupV1::openFiles(std::string& why) {
  using Need = CgroupFile::Need;
  for (const char* controller : {"memory", "cpuacct", "pids"}) {
    if (folderOf(controller) < 0) {
      why = std::string("no ") + controller + " cgroup";
      return false;
    }
  }
  Files files;
  const std::string& memory = folderOfController("memory");
  bool ok =
      files.memoryLimit.open(memory, "memory.limit_in_bytes", O_RDWR, Need::required, why) &&
      files.swapLimit.open(memory, "memory.memsw.limit_in_bytes", O_RDWR, Need::optional, why) &&
      files.failures.open(memory, "memory.failcnt", O_RDONLY, Need::required, why) &&
      files.swapFailures.open(memory, "memory.memsw.failcnt", O_RDONLY, Need::optional, why) &&
      files.events.open(memory, "memory.oom_control", O_RDONLY, Need::required, why) &&
      files.cpu.open(folderOfController("cpuacct"), "cpuacct.usage", O_RDONLY, Need::required,
                     why) &&
      files.tasksLimit.open(folderOfController("pids"), "pids.max", O_RDWR, Need::required, why) &&
      (folderOf("freezer") < 0 || files.freezer.open(folderOfController("freezer"), "freezer.state",
                                                     O_RDWR, Need::required, why)) &&
      // The peak with swap where swap is counted.
      files.peak.open(memory,
                      files.swapLimit.isOpen() ? "memory.memsw.max_usage_in_bytes"
                                               : "memory.max_usage_in_bytes",
                      O_RDWR, Need::required, why, CgroupFile::Refused::fail) &&
      (!files.swapLimit.isOpen() ||
       files.plainPeak.open(memory, "memory.max_usage_in_bytes", O_RDWR, Need::required, why,
                            CgroupFile::Refused::fail)) &&
      files.usage.open(memory, "memory.usage_in_bytes", O_RDONLY, Need::required, why) &&
      files.tasks.open(folderOfController("pids"), "pids.current", O_RDONLY, Need::required, why);
  if (ok) files_ = std::move(files);
  return ok;
}

bool CgroupV1::applyLimits(std::string& why) {
  auto put = [&](const CgroupFile& file, const std::string& value) {
    if (const int error = file.write(value)) {
      why = "cannot write " + value + " to " + file.name() + " of the box: " + errnoText(error);
      return false;
    }
    return true;
  };
  const std::string memory = memoryLimit() ? std::to_string(memoryLimit()) : "-1";
  if (files_.swapLimit.isOpen()) {
    // The limit with swap may never be below the one without, so it moves
    // first when the limit rises and last when it falls.
    std::string text;
    std::optional<std::uint64_t> now;
    if (files_.memoryLimit.read(text) == 0) now = parseCgroupLimit(text);
    const bool rising = memoryLimit() == 0 || !now || memoryLimit() > *now;
    if (rising) {
      if (!put(files_.swapLimit, memory) || !put(files_.memoryLimit, memory)) return false;
    } else if (!put(files_.memoryLimit, memory) || !put(files_.swapLimit, memory)) {
      return false;
    }
  } else if (!put(files_.memoryLimit, memory)) {
    return false;
  }
  if (!put(files_.tasksLimit, processLimit() ? std::to_string(processLimit()) : "max")) {
    return false;
  }
  effectiveMemoryLimit_ = memoryLimit();
  std::string text;
  if (memoryLimit() && files_.memoryLimit.read(text) == 0) {
    effectiveMemoryLimit_ = parseCgroupLimit(text).value_or(memoryLimit());
  }
  return true;
}

bool CgroupV1::readBases(std::string& why) {
  auto valueOf = [](const std::optional<std::uint64_t>& parsed) { return parsed.value_or(0); };
  std::string text;
  if (!readBase(files_.cpu, text, why)) return false;
  cpuBase_ = valueOf(parseCgroupNumber(text));
  if (!readBase(files_.failures, text, why)) return false;
  failBase_ = valueOf(parseCgroupNumber(text));
  if (files_.swapFailures.isOpen()) {
    if (!readBase(files_.swapFailures, text, why)) return false;
    failBase_ += valueOf(parseCgroupNumber(text));
  }
  if (!readBase(files_.events, text, why)) return false;
  oomKillBase_ = valueOf(parseCgroupKey(text, "oom_kill"));
  return true;
}

bool CgroupV1::usage(CgroupUsage& figures, std::string& why) const {
  figures = CgroupUsage();
  FigureReader reader(why);
  std::uint64_t value = 0;
  if (reader.number(files_.cpu, value)) {
    figures.cpuSeconds = static_cast<double>(since(value, cpuBase_)) / 1e9;
  }
  if (reader.number(files_.peak, value)) figures.peakMemoryBytes = value;
  std::uint64_t failures = 0;
  if (reader.number(files_.failures, value)) failures += value;
  if (files_.swapFailures.isOpen() && reader.number(files_.swapFailures, value)) failures += value;
  // Recent kernels keep no failcnt for v1; a peak at the limit tells the
  // same, the last charges before it having been single pages.
  figures.memoryLimitReached =
      since(failures, failBase_) > 0 ||
      (memoryLimit() != 0 &&
       figures.peakMemoryBytes + LIMIT_MARGIN_PAGES * pageSize() >= effectiveMemoryLimit_);
  std::uint64_t kills = 0, underOom = 0;
  if (reader.read(files_.events) && reader.key(files_.events, "oom_kill", kills) &&
      reader.key(files_.events, "under_oom", underOom)) {
    figures.memoryLimitHit = since(kills, oomKillBase_) > 0 || underOom > 0;
  }
  return reader.ok();
}

std::optional<std::uint64_t> CgroupV1::numberIn(const CgroupFile& file) {
  std::string text;
  if (!file.isOpen() || file.readFigures(text) != 0) return std::nullopt;
  return parseCgroupNumber(text);
}

std::optional<std::uint64_t> CgroupV1::leftoverBytes() const {
  return numberIn(files_.usage);
}

bool CgroupV1::restart(std::string& why) {
  // The peak restarts from the usage now. The file cache the last run left
  // stays charged (memory.force_empty would wait a tenth of a second a try
  // for kernel memory it cannot reclaim): it is small, and the kernel
  // reclaims it before it would hold the next run back.
  const std::string& memory = folderOfController("memory");
  if (const int error = files_.peak.write("0")) {
    why = "cannot reset the peak in " + memory + ": " + errnoText(error);
    return false;
  }
  if (files_.plainPeak.isOpen()) {
    if (const int error = files_.plainPeak.write("0")) {
      why = "cannot reset the peak in " + memory + ": " + errnoText(error);
      return false;
    }
  }
  return readBases(why);
}

bool CgroupV1::emptyAtOnce() const {
  return numberIn(files_.tasks) == 0u;
}

bool CgroupV1::freeze(bool frozen) {
  if (!files_.freezer.isOpen() || files_.freezer.write(frozen ? "FROZEN" : "THAWED") != 0) {
    return false;
  }
  if (!frozen) return true;
  std::string text;
  return waitFor(FREEZE_WAIT_NANOSECONDS,
                 [&] { return files_.freezer.read(text) == 0 && text == "FROZEN\n"; });
}

std::unique_ptr<BoxCgroup> CgroupV1::make(const std::string& name,
                                          const std::vector<CgroupMembership>& memberships,
                                          const std::vector<CgroupMount>& mounts,
                                          std::string& why) {
  // Made first, so that the folders made are removed with it when a later
  // one cannot be.
  std::unique_ptr<CgroupV1> box(new CgroupV1());
  std::vector<Folder>& folders = box->folderList();
  std::vector<const CgroupMount*> folderMounts;  // the mount of each folder
  struct Wanted {
    const char* controller;
    bool required;
  };
  for (const Wanted wanted : {Wanted{"memory", true}, Wanted{"cpuacct", true}, Wanted{"pids", true},
                              Wanted{"freezer", false}}) {
    const CgroupMount* mount = nullptr;
    for (const CgroupMount& candidate : mounts) {
      if (!candidate.unified && candidate.has(wanted.controller)) {
        mount = &candidate;
        break;
      }
    }
    if (!mount) {
      if (!wanted.required) continue;
      why = std::string("no ") + wanted.controller + " hierarchy is mounted";
      return nullptr;
    }
    // Controllers mounted together share one folder.
    const auto same = std::find(folderMounts.begin(), folderMounts.end(), mount);
    if (same != folderMounts.end()) {
      folders[static_cast<std::size_t>(same - folderMounts.begin())].controllers.emplace_back(
          wanted.controller);
      continue;
    }
    std::string refusals;
    switch (makeFolderOf(name, wanted.controller, *mount, memberships, folders, refusals)) {
      case Made::made:
        folderMounts.push_back(mount);
        break;
      case Made::taken:
        why = refusals;
        return nullptr;
      case Made::refused:
        if (!wanted.required) break;
        why = "cannot make a " + std::string(wanted.controller) + " cgroup: " + refusals;
        return nullptr;
    }
  }
  if (!box->open(false, why)) return nullptr;
  return box;
}

}  // namespace

std::unique_ptr<BoxCgroup> makeCgroupV1(const std::string& name,
                                        const std::vector<CgroupMembership>& memberships,
                                        const std::vector<CgroupMount>& mounts, std::string& why) {
  return CgroupV1::make(name, memberships, mounts, why);
}

}  // namespace sandbox
