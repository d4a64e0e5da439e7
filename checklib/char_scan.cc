#include "checklib/char_scan.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define CHECKLIB_X86_DISPATCH 1
#endif

namespace checklib {
namespace {

// Tests N bytes at a time against up to four members with the GCC and Clang
// vector extensions: portable across targets, SSE2 on any x86-64, and AVX2
// where the processor has it (chosen at run time below).
template <int N>
__attribute__((always_inline)) inline const unsigned char* skipFew(const unsigned char* at,
                                                                   const unsigned char* end,
                                                                   const unsigned char* members) {
  typedef unsigned char Bytes __attribute__((vector_size(N)));
  Bytes a, b, c, d;
  std::memset(&a, members[0], sizeof a);
  std::memset(&b, members[1], sizeof b);
  std::memset(&c, members[2], sizeof c);
  std::memset(&d, members[3], sizeof d);
  Bytes v0, v1, v2, v3;
  std::uint64_t lanes[N / 8];
  while (end - at >= 4 * N) {
    std::memcpy(&v0, at, N);
    std::memcpy(&v1, at + N, N);
    std::memcpy(&v2, at + 2 * N, N);
    std::memcpy(&v3, at + 3 * N, N);
    const Bytes all = (Bytes)(((v0 == a) | (v0 == b) | (v0 == c) | (v0 == d)) &
                              ((v1 == a) | (v1 == b) | (v1 == c) | (v1 == d)) &
                              ((v2 == a) | (v2 == b) | (v2 == c) | (v2 == d)) &
                              ((v3 == a) | (v3 == b) | (v3 == c) | (v3 == d)));
    std::memcpy(lanes, &all, N);
    std::uint64_t every = ~std::uint64_t{0};
    for (int i = 0; i < N / 8; ++i) every &= lanes[i];
    if (every != ~std::uint64_t{0}) break;
    at += 4 * N;
  }
  // The caller finishes the last block and the exact position byte by byte.
  return at;
}

#ifdef CHECKLIB_X86_DISPATCH
__attribute__((target("avx2"))) const unsigned char* skipFewAvx2(const unsigned char* at,
                                                                 const unsigned char* end,
                                                                 const unsigned char* members) {
  return skipFew<32>(at, end, members);
}

// One shuffle and one compare per 32 bytes: the table holds, at each low
// nibble, the member with that low nibble (or a byte that cannot match), and
// a byte is a member exactly when looking its low nibble up gives the byte
// back. Bytes from 0x80 look up 0 and never match.
__attribute__((target("avx2"))) const unsigned char* skipNibblesAvx2(const unsigned char* at,
                                                                     const unsigned char* end,
                                                                     const unsigned char* table) {
  const __m256i lookup =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  while (end - at >= 128) {
    const auto p = reinterpret_cast<const __m256i*>(at);
    const __m256i v0 = _mm256_loadu_si256(p), v1 = _mm256_loadu_si256(p + 1);
    const __m256i v2 = _mm256_loadu_si256(p + 2), v3 = _mm256_loadu_si256(p + 3);
    const __m256i all =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(lookup, v0), v0),
                                          _mm256_cmpeq_epi8(_mm256_shuffle_epi8(lookup, v1), v1)),
                         _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(lookup, v2), v2),
                                          _mm256_cmpeq_epi8(_mm256_shuffle_epi8(lookup, v3), v3)));
    if (_mm256_movemask_epi8(all) != -1) break;
    at += 128;
  }
  return at;
}

const bool haveAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

const unsigned char* SetScan::skipBlocks(const unsigned char* at, const unsigned char* end) const {
#ifdef CHECKLIB_X86_DISPATCH
  if (haveAvx2) {
    if (nibbles_) return skipNibblesAvx2(at, end, nibbleTable_);
    if (few_) return skipFewAvx2(at, end, members_);
    return at;
  }
#endif
  return few_ ? skipFew<16>(at, end, members_) : at;
}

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

  // The nibble table works when the members are below 0x80 and no two share
  // a low nibble, as the blanks do.
  // Where no member has a low nibble, the table holds a byte of another low
  // nibble, which nothing looking it up can equal.
  nibbles_ = !set.empty();
  bool taken[16]{};
  for (unsigned lo = 0; lo < 16; ++lo) nibbleTable_[lo] = static_cast<unsigned char>(lo == 0);
  for (unsigned c = 0; c < 256 && nibbles_; ++c) {
    if (!set.contains(static_cast<unsigned char>(c))) continue;
    const unsigned lo = c & 15;
    nibbles_ = c < 0x80 && !taken[lo];
    taken[lo] = true;
    nibbleTable_[lo] = static_cast<unsigned char>(c);
  }
}

const unsigned char* SetScan::findFirstNotIn(const unsigned char* begin,
                                             const unsigned char* end) const {
  const unsigned char* at = skipBlocks(begin, end);
  while (at != end && set_.contains(*at)) ++at;
  return at;
}

}  // namespace checklib
