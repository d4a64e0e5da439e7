#include "sandbox/proc_stat.h"

#include <charconv>

namespace sandbox {
namespace {

template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end;
}

}  // namespace

std::optional<ProcessStat> parseProcessStat(std::string_view line) {
  const std::size_t open = line.find('(');
  const std::size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return std::nullopt;
  }
  ProcessStat stat;
  std::string_view pid = line.substr(0, open);
  while (!pid.empty() && pid.back() == ' ') pid.remove_suffix(1);
  if (!parseNumber(pid, stat.pid)) return std::nullopt;
  // Fields after the name, counted as in proc(5): 3 state, 4 ppid,
  // 14-17 utime stime cutime cstime, 24 rss.
  std::string_view rest = line.substr(close + 1);
  int field = 2;
  while (field < 24) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\n')) rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    const std::size_t length = std::min(rest.find_first_of(" \n"), rest.size());
    const std::string_view text = rest.substr(0, length);
    rest.remove_prefix(length);
    ++field;
    if (field == 3) {
      if (text.size() != 1) return std::nullopt;
      stat.state = text[0];
    } else if (field == 4) {
      if (!parseNumber(text, stat.parent)) return std::nullopt;
    } else if (field >= 14 && field <= 17) {
      // cutime and cstime are signed in the kernel's format; never negative
      // in practice, but a "-" must not wrap into years of CPU, nor may a
      // sum past 64 bits wrap into a moment.
      long long ticks = 0;
      if (!parseNumber(text, ticks) || ticks < 0) return std::nullopt;
      if (__builtin_add_overflow(stat.ticks, static_cast<unsigned long long>(ticks), &stat.ticks))
        return std::nullopt;
    } else if (field == 24) {
      long long pages = 0;
      if (!parseNumber(text, pages)) return std::nullopt;
      stat.residentPages = pages > 0 ? static_cast<std::uint64_t>(pages) : 0;
    }
  }
  return stat;
}

std::vector<int> parseChildren(std::string_view text) {
  std::vector<int> children;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(" \n");
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::size_t length = std::min(text.find_first_of(" \n"), text.size());
    int pid = 0;
    if (parseNumber(text.substr(0, length), pid) && pid > 0) children.push_back(pid);
    text.remove_prefix(length);
  }
  return children;
}

}  // namespace sandbox
