/*
 * Turns the text of cgroup and /proc files into values, and maps cgroup paths to folders; it opens
 * no file itself. The parsers eat a string_view from its front with takeUntil(), first by line and
 * then by field. A bad number or membership line voids the whole result, so no caller acts on half
 * a list, while mount lines that do not fit are passed over. A membership's path and a mount then
 * meet in cgroupFolder(), which gives the folder to use.
 */
#include "sandbox/cgroup_files.h"

#include <charconv>
#include <limits>

namespace sandbox {
namespace {

// The whole text must be digits: the first-character test refuses a sign or an empty text, `at ==
// end` refuses "12x", and from_chars reports overflow. On false, value may still have been changed
// ("12x" leaves 12).
bool parseNumber(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end;
}

// The text without its one final line end.
std::string_view withoutLineEnd(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// Splits off the text up to the next `separator`, which is dropped.
std::string_view takeUntil(std::string_view& text, char separator) {
  const std::size_t at = text.find(separator);
  const std::string_view head = text.substr(0, at);
  // With no separator left the text becomes empty, which is what ends the callers' loops.
  text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
  return head;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    const std::string_view part = takeUntil(text, separator);
    // Empty parts are dropped, so an empty controller field gives an empty list, not one empty
    // name.
    if (!part.empty()) parts.emplace_back(part);
  }
  return parts;
}

// mountinfo writes a space, tab, line end and backslash of a path as a
// backslash and three octal digits.
std::string unescapeMountPath(std::string_view text) {
  std::string path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string_view digits = text.substr(i + 1, 3);
      bool octal = true;
      int value = 0;
      for (char digit : digits) {
        octal = octal && digit >= '0' && digit <= '7';
        // Goes wrong for a non-octal character, but `octal` then keeps the value from being used.
        // "\040" gives 4 * 8 = 32, a space.
        value = value * 8 + (digit - '0');
      }
      // "\777" would be 511, more than a byte holds, so it stays as written.
      if (octal && value < 256) {
        path += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    path += text[i];
  }
  return path;
}

}  // namespace

std::optional<std::uint64_t> parseCgroupNumber(std::string_view text) {
  std::uint64_t value = 0;
  if (!parseNumber(withoutLineEnd(text), value)) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parseCgroupLimit(std::string_view text) {
  // "max" becomes the largest value, so a comparison with it needs no special case.
  if (withoutLineEnd(text) == "max") return std::numeric_limits<std::uint64_t>::max();
  return parseCgroupNumber(text);
}

std::optional<std::uint64_t> parseCgroupKey(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    std::string_view line = takeUntil(text, '\n');
    const std::string_view word = takeUntil(line, ' ');
    // The whole word is compared: "oom" does not match the line "oom_kill 3".
    if (word != key) continue;
    std::uint64_t value = 0;
    if (!parseNumber(line, value)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

std::vector<std::string> parseCgroupControllers(std::string_view text) {
  return split(withoutLineEnd(text), ' ');
}

std::optional<std::vector<int>> parseCgroupProcs(std::string_view text) {
  std::vector<int> ids;
  while (!text.empty()) {
    const std::string_view line = takeUntil(text, '\n');
    std::uint64_t id = 0;
    // Zero is refused because kill() takes it for the caller's own process group. An empty text is
    // no failure: it gives an empty list.
    if (!parseNumber(line, id) || id == 0 ||
        id > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
      return std::nullopt;
    }
    ids.push_back(static_cast<int>(id));
  }
  return ids;
}

std::optional<std::vector<CgroupMembership>> parseProcCgroup(std::string_view text) {
  std::vector<CgroupMembership> memberships;
  while (!text.empty()) {
    std::string_view line = takeUntil(text, '\n');
    const std::size_t first = line.find(':');
    // In "4:cpu,cpuacct:/box" the colons are at 1 and 13, so the controllers are the 11 characters
    // from 2. In v2's "0::/box" that length is 0.
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    CgroupMembership membership;
    std::uint64_t id = 0;
    if (!parseNumber(line.substr(0, first), id) || id > std::numeric_limits<unsigned>::max()) {
      return std::nullopt;
    }
    membership.hierarchy = static_cast<unsigned>(id);
    membership.controllers = split(line.substr(first + 1, second - first - 1), ',');
    // The path is the rest of the line: a cgroup's name may hold a ':'.
    membership.path = std::string(line.substr(second + 1));
    if (membership.path.empty() || membership.path.front() != '/') return std::nullopt;
    memberships.push_back(std::move(membership));
  }
  return memberships;
}

bool CgroupMount::has(std::string_view controller) const {
  for (const std::string& option : options) {
    if (option == controller) return true;
  }
  return false;
}

std::vector<CgroupMount> parseCgroupMounts(std::string_view mountinfo) {
  std::vector<CgroupMount> mounts;
  while (!mountinfo.empty()) {
    std::string_view line = takeUntil(mountinfo, '\n');
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::vector<std::string_view> fields;
    while (!line.empty()) {
      const std::string_view field = takeUntil(line, ' ');
      if (!field.empty()) fields.push_back(field);
    }
    if (fields.size() < 6) continue;
    // The six fields before are fixed, so a "-" among them is not taken for the separator; the
    // optional fields after them vary in number.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 1 >= fields.size()) continue;
    const std::string_view type = fields[dash + 1];
    if (type != "cgroup" && type != "cgroup2") continue;
    CgroupMount mount;
    // Unescaped only after the split, or a space within the path would cut it in two.
    mount.root = unescapeMountPath(fields[3]);
    mount.mountPoint = unescapeMountPath(fields[4]);
    mount.unified = type == "cgroup2";
    // For v2 the options stay empty, so has() finds no controller there.
    if (!mount.unified && dash + 3 < fields.size()) mount.options = split(fields[dash + 3], ',');
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

// With root "/a" mounted at "/m", "/a/b" gives "/m/b"; "/ab" gives nullopt, since the match must
// end at a '/'.
std::optional<std::string> cgroupFolder(const CgroupMount& mount, std::string_view path) {
  std::string_view root = mount.root;
  if (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  std::string_view rest;
  if (root == "/") {
    rest = path;
  } else if (path == root) {
    rest = "";
  } else if (path.size() > root.size() && path.substr(0, root.size()) == root &&
             path[root.size()] == '/') {
    rest = path.substr(root.size());
  } else {
    return std::nullopt;
  }
  if (rest == "/") rest = "";
  return mount.mountPoint + std::string(rest);
}

// "/a/b/" gives "/a", "/a" gives "/", and the root has no parent.
std::optional<std::string> parentCgroup(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path == "/") return std::nullopt;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  if (slash == 0) return std::string("/");
  return std::string(path.substr(0, slash));
}

// With neither '/' nor '.' allowed, a name is a single folder directly below its parent and cannot
// be "..".
bool validCgroupName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace sandbox
