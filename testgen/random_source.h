// RandomSource: the generator's 32-bit linear congruential sequence. It is
// never seeded from the clock, so the same typed sizes always give the same
// tests, byte for byte, on every compiler and platform.
#pragma once

#include <cstdint>

namespace testgen {

class RandomSource {
 public:
  std::uint32_t seed = 0;

  // Advances the seed once, whatever the range, and returns
  // floor(seed * range / 2^32): a value in 0 .. range - 1 (0 for range 0).
  std::uint16_t randomBelow(std::uint16_t range) {
    seed = seed * 134775813u + 1u;  // 08088405 hexadecimal, modulo 2^32
    return static_cast<std::uint16_t>((std::uint64_t{seed} * range) >> 32);
  }
};

}  // namespace testgen
