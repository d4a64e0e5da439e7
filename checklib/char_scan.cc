#include "checklib/char_scan.h"

#include <cstdint>
#include <cstring>

namespace checklib {
namespace {

// GCC and Clang vector extensions: portable across targets, and compiled to
// SSE2 on x86-64 without any target-specific intrinsics.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

inline Bytes16 load(const unsigned char* at) {
  Bytes16 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

inline Bytes16 splat(unsigned char byte) {
  Bytes16 v;
  std::memset(&v, byte, sizeof v);
  return v;
}

inline bool allSet(Bytes16 mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] & halves[1]) == ~std::uint64_t{0};
}

}  // namespace

SetScan::SetScan(const CharSet& set) : set_(set) {
  int count = 0;
  for (unsigned c = 0; c < 256 && count <= 4; ++c) {
    if (set.contains(static_cast<unsigned char>(c))) {
      if (count < 4) members_[count] = static_cast<unsigned char>(c);
      ++count;
    }
  }
  few_ = count >= 1 && count <= 4;
  for (int i = count; few_ && i < 4; ++i) members_[i] = members_[0];
}

const unsigned char* SetScan::findFirstNotIn(const unsigned char* begin,
                                             const unsigned char* end) const {
  const unsigned char* at = begin;
  if (few_) {
    const Bytes16 a = splat(members_[0]);
    const Bytes16 b = splat(members_[1]);
    const Bytes16 c = splat(members_[2]);
    const Bytes16 d = splat(members_[3]);
    auto inSet = [&](Bytes16 v) -> Bytes16 {
      return (Bytes16)((v == a) | (v == b) | (v == c) | (v == d));
    };
    while (end - at >= 64) {
      const Bytes16 all =
          inSet(load(at)) & inSet(load(at + 16)) & inSet(load(at + 32)) & inSet(load(at + 48));
      if (!allSet(all)) break;
      at += 64;
    }
    while (end - at >= 16 && allSet(inSet(load(at)))) at += 16;
  }
  while (at != end && set_.contains(*at)) ++at;
  return at;
}

}  // namespace checklib
