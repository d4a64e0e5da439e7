// What the judge reads of the kernel's control groups, parsed without
// touching the system: the numbers in a cgroup's files, the memberships of
// /proc/PID/cgroup and the cgroup mounts of /proc/self/mountinfo. Pure, so
// that every odd line the kernel may write is tested from a table; the
// files themselves are read by sandbox/cgroup.cc.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {

// A file holding one unsigned decimal number and a line end, as
// cpuacct.usage, memory.max_usage_in_bytes, memory.failcnt, memory.peak and
// pids.current do. None for anything else: a sign, a blank, a second line,
// a number too large for 64 bits.
std::optional<std::uint64_t> parseCgroupNumber(std::string_view text);

// A limit file (memory.max, pids.max, memory.limit_in_bytes): a number, or
// "max" for none, which comes back as the largest value.
std::optional<std::uint64_t> parseCgroupLimit(std::string_view text);

// The value of one key of a flat keyed file, lines of "key value": the
// oom_kill of memory.oom_control, usage_usec of cpu.stat, oom, oom_kill and
// max of memory.events. A key matches a whole first word only ("oom" is not
// "oom_kill"). None when the key is missing or its value is not a number.
std::optional<std::uint64_t> parseCgroupKey(std::string_view text, std::string_view key);

// The controllers of a space-separated list (cgroup.controllers,
// cgroup.subtree_control).
std::vector<std::string> parseCgroupControllers(std::string_view text);

// The ids of cgroup.procs: one positive decimal number a line. None when a
// line is anything else.
std::optional<std::vector<int>> parseCgroupProcs(std::string_view text);

// One line of /proc/PID/cgroup: "id:controllers:path". The controllers are
// comma-separated ("name=systemd" for a named hierarchy), none for the
// unified (v2) hierarchy, whose id is 0.
struct CgroupMembership {
  unsigned hierarchy = 0;
  std::vector<std::string> controllers;
  std::string path;  // within the hierarchy, starting with '/'
  bool unified() const { return hierarchy == 0 && controllers.empty(); }
};

// Every line of a /proc/PID/cgroup file. None when a line is malformed.
std::optional<std::vector<CgroupMembership>> parseProcCgroup(std::string_view text);

// A mounted cgroup hierarchy, from a line of /proc/self/mountinfo.
struct CgroupMount {
  std::string mountPoint;  // the folder it is mounted on
  std::string root;        // the cgroup of the hierarchy shown at mountPoint
  bool unified = false;    // cgroup2
  // The super options of a v1 mount: its controllers among them
  // ("rw,cpu,cpuacct"); empty for cgroup2.
  std::vector<std::string> options;
  bool has(std::string_view controller) const;
};

// The cgroup mounts among the lines of a mountinfo file; other mounts and
// lines that do not parse are passed over. The octal escapes of paths
// (\040 for a space) are undone.
std::vector<CgroupMount> parseCgroupMounts(std::string_view mountinfo);

// The folder of cgroup `path` (as /proc/PID/cgroup gives it) under a mount,
// or none when the mount does not show that cgroup.
std::optional<std::string> cgroupFolder(const CgroupMount& mount, std::string_view path);

// The parent of a cgroup path ("/a/b" -> "/a", "/a" -> "/"); none for "/".
std::optional<std::string> parentCgroup(std::string_view path);

// Whether a name can be a box's cgroup: one folder name of 1 to 200
// letters, digits, '-' and '_'. No '.', so that it can never be taken for,
// or collide with, a controller's own files ("memory.max").
bool validCgroupName(std::string_view name);

}  // namespace sandbox
