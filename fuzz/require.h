// What every fuzz target stops on: a broken rule aborts, which libFuzzer
// reports as a finding with the input that broke it.
#pragma once

namespace fuzzing {

inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace fuzzing
