// A box's cgroup on the unified hierarchy (v2): one folder, under this
// process's own cgroup when that can hold controlled children (the root
// can), else under its parent (a delegated subtree, as systemd gives each
// user), else under the root of what the mount shows; the memory and pids
// controllers enabled there when not yet. Without them (a hierarchy whose
// memory controller v1 holds) it still counts CPU, lists and kills its
// processes, and takes no limit.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/posix_errors.h"
#include "sandbox/cgroup_common.h"

namespace sandbox {

using platform::errnoText;

namespace {

class CgroupV2 final : public CgroupFolders {
 public:
  CgroupV2(Folder folder, bool needControllers)
      : CgroupFolders({std::move(folder)}), needControllers_(needControllers) {}
  ~CgroupV2() override { removeAtEnd(); }

  bool open(std::string& why) { return CgroupFolders::open(true, why); }
  int version() const override { return 2; }
  bool usage(CgroupUsage& figures, std::string& why) const override;

 private:
  // The files read and written after creation, kept open.
  struct Files {
    CgroupFile cpu;          // cpu.stat
    CgroupFile kill;         // cgroup.kill, where the kernel has it
    CgroupFile freezer;      // cgroup.freeze, where the kernel has it
    CgroupFile memoryLimit;  // memory.max
    CgroupFile swapLimit;    // memory.swap.max, where swap is counted
    CgroupFile events;       // memory.events
    CgroupFile peak;         // memory.peak, where the kernel keeps one
    CgroupFile current;      // memory.current, where it keeps no peak
    CgroupFile tasksLimit;   // pids.max
  };

  const std::string& folder() const { return folderList()[0].path; }
  bool openFiles(std::string& why) override;
  void closeFiles() override { files_ = Files(); }
  bool applyLimits(std::string& why) override;
  bool readBases(std::string& why) override;
  bool restart(std::string& why) override;
  std::optional<std::uint64_t> leftoverBytes() const override;
  bool emptyAtOnce() const override;
  bool sameHierarchy(const CgroupMembership& membership, const Folder&) const override {
    return membership.unified();
  }
  bool killAtOnce() override { return files_.kill.isOpen() && files_.kill.write("1") == 0; }
  bool canFreeze() const override { return files_.freezer.isOpen(); }
  bool freeze(bool frozen) override;

  bool needControllers_;
  Files files_;
  // Counters the kernel cannot reset: their values when the run began.
  std::uint64_t cpuBase_ = 0;
  std::uint64_t oomBase_ = 0;
  std::uint64_t oomKillBase_ = 0;
  std::uint64_t maxBase_ = 0;
};

bool CgroupV2::openFiles(std::string& why) {
  using Need = CgroupFile::Need;
  Files files;
  const std::string& at = folder();
  bool ok = files.cpu.open(at, "cpu.stat", O_RDONLY, Need::required, why) &&
            files.kill.open(at, "cgroup.kill", O_WRONLY, Need::optional, why) &&
            files.freezer.open(at, "cgroup.freeze", O_RDWR, Need::optional, why);
  if (ok && needControllers_) {
    ok = files.memoryLimit.open(at, "memory.max", O_RDWR, Need::required, why) &&
         files.swapLimit.open(at, "memory.swap.max", O_RDWR, Need::optional, why) &&
         files.events.open(at, "memory.events", O_RDONLY, Need::required, why) &&
         files.peak.open(at, "memory.peak", O_RDWR, Need::optional, why) &&
         (files.peak.isOpen() ||
          files.current.open(at, "memory.current", O_RDONLY, Need::required, why)) &&
         files.tasksLimit.open(at, "pids.max", O_RDWR, Need::required, why);
  }
  if (ok) files_ = std::move(files);
  return ok;
}

bool CgroupV2::applyLimits(std::string& why) {
  if (!needControllers_) {
    if (memoryLimit() == 0 && processLimit() == 0) return true;
    why = "no memory and pids controllers in " + folder();
    return false;
  }
  auto put = [&](const CgroupFile& file, const std::string& value) {
    if (const int error = file.write(value)) {
      why = "cannot write " + value + " to " + file.name() + " of the box: " + errnoText(error);
      return false;
    }
    return true;
  };
  return put(files_.memoryLimit, memoryLimit() ? std::to_string(memoryLimit()) : "max") &&
         (!files_.swapLimit.isOpen() || put(files_.swapLimit, "0")) &&
         put(files_.tasksLimit, processLimit() ? std::to_string(processLimit()) : "max");
}

bool CgroupV2::readBases(std::string& why) {
  auto valueOf = [](const std::optional<std::uint64_t>& parsed) { return parsed.value_or(0); };
  std::string text;
  if (!readBase(files_.cpu, text, why)) return false;
  cpuBase_ = valueOf(parseCgroupKey(text, "usage_usec"));
  if (files_.events.isOpen()) {
    if (!readBase(files_.events, text, why)) return false;
    oomBase_ = valueOf(parseCgroupKey(text, "oom"));
    oomKillBase_ = valueOf(parseCgroupKey(text, "oom_kill"));
    maxBase_ = valueOf(parseCgroupKey(text, "max"));
  }
  return true;
}

bool CgroupV2::usage(CgroupUsage& figures, std::string& why) const {
  figures = CgroupUsage();
  FigureReader reader(why);
  std::uint64_t value = 0;
  if (reader.read(files_.cpu) && reader.key(files_.cpu, "usage_usec", value)) {
    figures.cpuSeconds = static_cast<double>(since(value, cpuBase_)) / 1e6;
  }
  if (files_.peak.isOpen()) {
    if (reader.number(files_.peak, value)) figures.peakMemoryBytes = value;
  } else if (files_.current.isOpen()) {
    figures.peakExact = false;
    if (reader.number(files_.current, value)) figures.peakMemoryBytes = value;
  }
  std::uint64_t oom = 0, kills = 0, max = 0;
  if (reader.read(files_.events) && reader.key(files_.events, "oom", oom) &&
      reader.key(files_.events, "oom_kill", kills) && reader.key(files_.events, "max", max)) {
    figures.memoryLimitHit = since(oom, oomBase_) > 0 || since(kills, oomKillBase_) > 0;
    figures.memoryLimitReached = since(max, maxBase_) > 0;
  }
  return reader.ok();
}

std::optional<std::uint64_t> CgroupV2::leftoverBytes() const {
  std::string text;
  if (!needControllers_ || readFile(folder() + "/memory.current", text) != 0) return std::nullopt;
  return parseCgroupNumber(text);
}

bool CgroupV2::restart(std::string& why) {
  if (needControllers_) {
    std::string text;
    if (!files_.current.isOpen() || files_.current.read(text) != 0) {
      readFile(folder() + "/memory.current", text);
    }
    if (const auto current = parseCgroupNumber(text); current && *current > 0) {
      // EAGAIN: not all of it could go; what is left counts in the next peak.
      writeFile(folder() + "/memory.reclaim", std::to_string(*current));
    }
    // A kernel before Linux 6.12 cannot reset the peak: the cgroup is made
    // anew instead.
    if (files_.peak.isOpen() && files_.peak.write("reset\n") != 0) return recreate(why);
  }
  return readBases(why);
}

bool CgroupV2::emptyAtOnce() const {
  std::string text;
  return readFile(folder() + "/cgroup.events", text) == 0 &&
         parseCgroupKey(text, "populated") == 0u;
}

bool CgroupV2::freeze(bool frozen) {
  if (!files_.freezer.isOpen() || files_.freezer.write(frozen ? "1" : "0") != 0) return false;
  if (!frozen) return true;
  std::string text;
  return waitFor(FREEZE_WAIT_NANOSECONDS, [&] {
    return readFile(folder() + "/cgroup.events", text) == 0 && parseCgroupKey(text, "frozen") == 1u;
  });
}

// Has the cgroups made under parent take the memory and pids controllers,
// enabling them there where they are not yet: empty, or why they cannot.
std::string enableControllers(const std::string& parent) {
  std::string text;
  if (const int error = readFile(parent + "/cgroup.controllers", text)) {
    return "cannot read cgroup.controllers: " + errnoText(error);
  }
  const std::vector<std::string> offered = parseCgroupControllers(text);
  if (!contains(offered, "memory") || !contains(offered, "pids")) {
    return "no memory and pids controllers to enable (it offers \"" +
           std::string(text.substr(0, text.find('\n'))) + "\")";
  }
  if (const int error = readFile(parent + "/cgroup.subtree_control", text)) {
    return "cannot read cgroup.subtree_control: " + errnoText(error);
  }
  const std::vector<std::string> enabled = parseCgroupControllers(text);
  std::string enable;
  if (!contains(enabled, "memory")) enable += "+memory ";
  if (!contains(enabled, "pids")) enable += "+pids ";
  if (enable.empty()) return "";
  enable.pop_back();
  if (const int error = writeFile(parent + "/cgroup.subtree_control", enable)) {
    // EBUSY: it holds processes of its own, so its children may not take
    // controllers.
    return "cannot enable " + enable + ": " + errnoText(error);
  }
  return "";
}

}  // namespace

std::unique_ptr<BoxCgroup> makeCgroupV2(const std::string& name, bool needControllers,
                                        const std::vector<CgroupMembership>& memberships,
                                        const std::vector<CgroupMount>& mounts, std::string& why) {
  const CgroupMembership* own = nullptr;
  for (const CgroupMembership& membership : memberships) {
    if (membership.unified()) own = &membership;
  }
  if (!own) {
    why = "this process is in no v2 cgroup";
    return nullptr;
  }
  const CgroupMount* mount = nullptr;
  for (const CgroupMount& candidate : mounts) {
    if (candidate.unified && cgroupFolder(candidate, own->path)) {
      mount = &candidate;
      break;
    }
  }
  if (!mount) {
    why = "no mount of the v2 hierarchy shows this process's cgroup " + own->path;
    return nullptr;
  }
  // Here first, then the parent, then the top of what the mount shows.
  std::vector<std::string> places{own->path};
  if (auto parent = parentCgroup(own->path); parent && cgroupFolder(*mount, *parent)) {
    places.push_back(*parent);
  }
  if (!contains(places, mount->root)) places.push_back(mount->root);

  std::string refusals;
  auto refused = [&](const std::string& folder, const std::string& reason) {
    refusals += (refusals.empty() ? "" : "; ") + folder + ": " + reason;
  };
  for (const std::string& place : places) {
    const std::string parent = *cgroupFolder(*mount, place);
    if (needControllers) {
      if (const std::string refusal = enableControllers(parent); !refusal.empty()) {
        refused(parent, refusal);
        continue;
      }
    }
    const std::string folder = parent + "/" + name;
    if (const int error = makeFolder(folder)) {
      if (error == EEXIST) {
        why = folder + " exists already";
        return nullptr;
      }
      refused(parent, "cannot make a cgroup: " + errnoText(error));
      if (refusedHere(error)) continue;
      why = refusals;
      return nullptr;
    }
    auto box = std::make_unique<CgroupV2>(CgroupFolder{folder, childPath(place, name), {}},
                                          needControllers);
    if (!box->open(why)) return nullptr;
    return box;
  }
  why = refusals;
  return nullptr;
}

}  // namespace sandbox
