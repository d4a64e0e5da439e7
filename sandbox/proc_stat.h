// What the judge reads of a process in /proc, parsed without touching the
// system: the fields of /proc/PID/stat it needs, and the list of pids in
// /proc/PID/task/TID/children. Pure, so that every odd command name and
// every short or broken line is tested from a table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sandbox {

struct ProcessStat {
  int pid = 0;
  int parent = 0;
  char state = '?';  // R, S, D, Z, T, ...
  // utime + stime + cutime + cstime: the process's CPU and its reaped
  // children's, in clock ticks.
  unsigned long long ticks = 0;
  std::uint64_t residentPages = 0;
};

// The fields of one /proc/PID/stat line. The command name, in parentheses,
// may hold spaces and parentheses itself, so the fields count from the last
// ')'. None when the line is cut short, a number does not parse, or the CPU
// fields add up past 64 bits.
std::optional<ProcessStat> parseProcessStat(std::string_view line);

// The pids of a children file: decimal numbers separated by spaces.
std::vector<int> parseChildren(std::string_view text);

}  // namespace sandbox
