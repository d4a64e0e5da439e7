// CharSet: a set over the 256 single-byte character codes, with plain
// membership; BLANKS, the separators of tokens.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace checklib {

class CharSet {
 public:
  constexpr CharSet() = default;
  constexpr CharSet(std::initializer_list<unsigned char> members) {
    for (unsigned char c : members) add(c);
  }

  constexpr void add(unsigned char c) { bits_[c >> 6] |= std::uint64_t{1} << (c & 63); }
  constexpr void remove(unsigned char c) { bits_[c >> 6] &= ~(std::uint64_t{1} << (c & 63)); }
  constexpr bool contains(unsigned char c) const { return (bits_[c >> 6] >> (c & 63)) & 1; }
  constexpr bool empty() const { return (bits_[0] | bits_[1] | bits_[2] | bits_[3]) == 0; }

 private:
  std::array<std::uint64_t, 4> bits_{};
};

// TAB, LF, CR and space. Form feed, vertical tab and NUL are not blanks.
inline constexpr CharSet BLANKS{9, 10, 13, 32};

}  // namespace checklib
