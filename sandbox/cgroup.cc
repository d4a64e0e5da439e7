// The choice of a box's cgroup: the hierarchies this process is in (from
// /proc/self/cgroup) and where they are mounted (/proc/self/mountinfo),
// then a v2 cgroup where one can be had, else a v1 one.
#include "sandbox/cgroup.h"

#include "platform/posix/posix_errors.h"
#include "sandbox/cgroup_common.h"

namespace sandbox {

using platform::errnoText;

namespace {

// Fills both lists or returns false with why set. A failure on the mount table comes after
// memberships is already filled, so callers must use neither list on false.
bool readSelf(std::vector<CgroupMembership>& memberships, std::vector<CgroupMount>& mounts,
              std::string& why) {
  std::string text;
  // A nonzero result is the errno of the failed read; zero falls through to the parsing.
  if (const int error = readFile("/proc/self/cgroup", text)) {
    why = "cannot read /proc/self/cgroup: " + errnoText(error);
    return false;
  }
  auto parsed = parseProcCgroup(text);
  if (!parsed) {
    why = "cannot make sense of /proc/self/cgroup";
    return false;
  }
  memberships = std::move(*parsed);
  if (const int error = readFile("/proc/self/mountinfo", text)) {
    why = "cannot read /proc/self/mountinfo: " + errnoText(error);
    return false;
  }
  mounts = parseCgroupMounts(text);
  return true;
}

}  // namespace

// The default choice tries both hierarchies and insists on the memory and pids controllers in v2.
std::unique_ptr<BoxCgroup> BoxCgroup::create(const std::string& name, std::string& why) {
  return create(name, CgroupChoice{}, why);
}

std::unique_ptr<BoxCgroup> BoxCgroup::create(const std::string& name, const CgroupChoice& choice,
                                             std::string& why) {
  if (!validCgroupName(name)) {
    why = "\"" + name + "\" cannot name a cgroup: 1 to 200 letters, digits, '-' and '_'";
    return nullptr;
  }
  std::vector<CgroupMembership> memberships;
  std::vector<CgroupMount> mounts;
  if (!readSelf(memberships, mounts, why)) return nullptr;
  // Each attempt has its own reason, so a v1 failure cannot overwrite what v2 said.
  std::string v2Why, v1Why;
  if (choice.hierarchy != CgroupChoice::Hierarchy::v1) {
    if (auto box = makeCgroupV2(name, choice.needMemoryAndPids, memberships, mounts, v2Why)) {
      return box;
    }
  }
  // With Hierarchy::any both conditions hold, so v1 is tried only after v2 gave null. When v1 then
  // succeeds, v2's reason is dropped and why stays untouched.
  if (choice.hierarchy != CgroupChoice::Hierarchy::v2) {
    if (auto box = makeCgroupV1(name, memberships, mounts, v1Why)) return box;
  }
  why.clear();
  if (!v2Why.empty()) why = "cgroup v2: " + v2Why;
  // With both tried and failed this reads "cgroup v2: A; cgroup v1: B". The inner parentheses
  // build a std::string first, as two character pointers cannot be added.
  if (!v1Why.empty()) why += (why.empty() ? "" : "; ") + ("cgroup v1: " + v1Why);
  noteCgroup("none for " + name + ": " + why);
  return nullptr;
}

}  // namespace sandbox
