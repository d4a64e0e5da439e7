// libFuzzer target: the cgroup files the judge reads, /proc/PID/cgroup and
// /proc/self/mountinfo; the bytes are each of them.
//
// A number file reads as a number exactly when it is digits and one line end
// at most, of a value that fits 64 bits, and then as that value; a limit
// file so too, or "max". A keyed file gives the number of the first line
// that starts with the key. Controllers, cgroup.procs, the memberships and
// the mounts hold only what their files can say (positive pids, paths from
// '/', no cgroup2 controllers, ...) and, written back in the kernel's form,
// read back the same. The folder of a cgroup lies under its mount, every
// parent is shorter than its child, and a valid box name is 1 to 200
// letters, digits, '-' and '_'.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "sandbox/cgroup_files.h"

using fuzzing::require;
using sandbox::CgroupMembership;
using sandbox::CgroupMount;

namespace {

constexpr std::uint64_t LARGEST = std::numeric_limits<std::uint64_t>::max();

// The value of a text of digits alone; none for anything else or past 64
// bits.
std::optional<std::uint64_t> digitsValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned __int128 value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > LARGEST) return std::nullopt;
  }
  return static_cast<std::uint64_t>(value);
}

std::string_view withoutLineEnd(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// The lines of a file: its pieces between LFs, the empty one after a last
// LF not counted.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    lines.push_back(text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return lines;
}

std::string joined(const std::vector<std::string>& parts, char separator) {
  std::string text;
  for (const std::string& part : parts)
    text += (text.empty() ? "" : std::string(1, separator)) + part;
  return text;
}

void checkNumbers(std::string_view text) {
  const std::optional<std::uint64_t> number = sandbox::parseCgroupNumber(text);
  require(number == digitsValue(withoutLineEnd(text)));
  if (number) {
    require(sandbox::parseCgroupNumber(std::to_string(*number)) == number);
    require(sandbox::parseCgroupNumber(std::to_string(*number) + "\n") == number);
  }
  const std::optional<std::uint64_t> limit = sandbox::parseCgroupLimit(text);
  require(limit == (withoutLineEnd(text) == "max" ? std::optional(LARGEST) : number));

  for (const std::string_view key : {"oom_kill", "usage_usec", "oom", "max"}) {
    std::optional<std::uint64_t> expected;
    for (const std::string_view line : linesOf(text)) {
      const std::size_t space = line.find(' ');
      if (line.substr(0, space) != key) continue;
      expected =
          space == std::string_view::npos ? std::nullopt : digitsValue(line.substr(space + 1));
      break;
    }
    const std::optional<std::uint64_t> value = sandbox::parseCgroupKey(text, key);
    require(value == expected);
    if (value) {
      const std::string line = std::string(key) + " " + std::to_string(*value) + "\n";
      require(sandbox::parseCgroupKey("other 1\n" + line + line, key) == value);
    }
  }
}

void checkLists(std::string_view text) {
  const std::vector<std::string> controllers = sandbox::parseCgroupControllers(text);
  std::string letters;
  for (const std::string& controller : controllers) {
    require(!controller.empty() && controller.find(' ') == std::string::npos);
    letters += controller;
  }
  std::string expected(withoutLineEnd(text));
  std::erase(expected, ' ');
  require(letters == expected);
  require(sandbox::parseCgroupControllers(joined(controllers, ' ') + "\n") == controllers);

  const std::optional<std::vector<int>> procs = sandbox::parseCgroupProcs(text);
  if (procs) {
    require(procs->size() == linesOf(text).size());
    std::string written;
    for (const int id : *procs) {
      require(id > 0);
      written += std::to_string(id) + "\n";
    }
    require(sandbox::parseCgroupProcs(written) == procs);
  }
}

bool same(const std::vector<CgroupMembership>& a, const std::vector<CgroupMembership>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].hierarchy != b[i].hierarchy || a[i].controllers != b[i].controllers ||
        a[i].path != b[i].path)
      return false;
  }
  return true;
}

bool same(const std::vector<CgroupMount>& a, const std::vector<CgroupMount>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].mountPoint != b[i].mountPoint || a[i].root != b[i].root ||
        a[i].unified != b[i].unified || a[i].options != b[i].options)
      return false;
  }
  return true;
}

// A path as mountinfo writes it.
std::string escaped(const std::string& path) {
  std::string text;
  for (const char c : path) {
    if (c == ' ') {
      text += "\\040";
    } else if (c == '\t') {
      text += "\\011";
    } else if (c == '\n') {
      text += "\\012";
    } else if (c == '\\') {
      text += "\\134";
    } else {
      text += c;
    }
  }
  return text;
}

void checkPath(const std::string& path) {
  // Each parent is shorter, so that a walk up always ends.
  std::string child = path;
  for (std::optional<std::string> parent = sandbox::parentCgroup(child); parent;
       parent = sandbox::parentCgroup(child)) {
    require(parent->size() < child.size() && child.rfind(*parent, 0) == 0);
    require(path[0] != '/' || (*parent)[0] == '/');
    child = *parent;
  }
}

void checkCgroups(std::string_view text) {
  const auto memberships = sandbox::parseProcCgroup(text);
  std::vector<std::string> paths;
  if (memberships) {
    require(memberships->size() == linesOf(text).size());
    std::string written;
    for (const CgroupMembership& membership : *memberships) {
      require(!membership.path.empty() && membership.path.front() == '/' &&
              membership.path.find('\n') == std::string::npos);
      for (const std::string& controller : membership.controllers)
        require(!controller.empty() && controller.find_first_of(",:\n") == std::string::npos);
      written += std::to_string(membership.hierarchy) + ":" + joined(membership.controllers, ',') +
                 ":" + membership.path + "\n";
      paths.push_back(membership.path);
    }
    const auto again = sandbox::parseProcCgroup(written);
    require(again && same(*again, *memberships));
  }

  const std::vector<CgroupMount> mounts = sandbox::parseCgroupMounts(text);
  require(mounts.size() <= linesOf(text).size());
  std::string written;
  for (const CgroupMount& mount : mounts) {
    require(!mount.root.empty() && !mount.mountPoint.empty());
    require(!mount.unified || mount.options.empty());
    for (const std::string& option : mount.options) {
      require(!option.empty() && option.find_first_of(", \n") == std::string::npos);
      require(mount.has(option));
    }
    written += "30 1 0:27 " + escaped(mount.root) + " " + escaped(mount.mountPoint) +
               " rw,nosuid shared:4 - " + (mount.unified ? "cgroup2" : "cgroup") + " cgroup " +
               joined(mount.options, ',') + "\n";
    paths.push_back(mount.root);
    paths.push_back(mount.mountPoint);
  }
  require(same(sandbox::parseCgroupMounts(written), mounts));

  for (const CgroupMount& mount : mounts) {
    for (const std::string& path : paths) {
      const std::optional<std::string> folder = sandbox::cgroupFolder(mount, path);
      if (mount.root == "/" && !path.empty() && path.front() == '/') require(folder.has_value());
      if (folder) require(folder->rfind(mount.mountPoint, 0) == 0);
    }
  }
  paths.emplace_back(text);
  for (const std::string& path : paths) checkPath(path);
}

void checkName(std::string_view name) {
  bool expected = !name.empty() && name.size() <= 200;
  for (const char c : name) {
    expected = expected && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_');
  }
  require(sandbox::validCgroupName(name) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkNumbers(text);
  checkLists(text);
  checkCgroups(text);
  checkName(text);
  return 0;
}
