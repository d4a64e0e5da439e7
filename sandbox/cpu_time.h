// CPU time in the kernel's resource records: the RLIMIT_CPU a run is given
// as a backstop, and the user and system time a wait4(2) or getrusage(2)
// reports. Inline and allocation-free: a child uses them between its fork
// or clone and its exec.
#pragma once

#include <sys/resource.h>

#include <cmath>
#include <cstdint>

namespace sandbox {

// The RLIMIT_CPU of a run limited to `seconds` (more than 0) of CPU. The
// runner ends a run at its limit itself; the kernel's SIGXCPU, a second or
// more later, is the backstop for when it does not, and the hard limit one
// second on kills a program that ignores SIGXCPU.
inline rlimit cpuBackstop(double seconds) {
  const rlim_t soft = static_cast<rlim_t>(std::ceil(seconds)) + 1;
  return {soft, soft + 1};
}

inline double secondsOf(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline std::int64_t microsecondsOf(const rusage& usage) {
  return (static_cast<std::int64_t>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000 +
         usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

}  // namespace sandbox
