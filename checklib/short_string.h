// ShortString: the library's string value, at most 255 single-byte
// characters. Every assignment and every concatenation keeps only the first
// 255 characters of its result. Strings are copied, never shared.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace checklib {

class ShortString {
 public:
  static constexpr std::size_t CAPACITY = 255;

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { assign(text); }  // NOLINT: a string value

  constexpr ShortString& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  constexpr ShortString& operator+=(std::string_view text) {
    const std::size_t room = CAPACITY - length_;
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.data(), count, chars_.data() + length_);
    length_ = static_cast<std::uint8_t>(length_ + count);
    return *this;
  }
  constexpr ShortString& operator+=(char c) { return *this += std::string_view(&c, 1); }

  constexpr std::string_view view() const { return std::string_view(chars_.data(), length_); }
  constexpr operator std::string_view() const { return view(); }  // NOLINT: a string value
  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr void clear() { length_ = 0; }
  constexpr char operator[](std::size_t i) const { return chars_[i]; }

  friend constexpr ShortString operator+(ShortString left, std::string_view right) {
    return left += right;
  }
  friend constexpr ShortString operator+(std::string_view left, const ShortString& right) {
    return ShortString(left) += right.view();
  }
  friend constexpr ShortString operator+(ShortString left, const ShortString& right) {
    return left += right.view();
  }
  friend constexpr ShortString operator+(ShortString left, char right) { return left += right; }
  friend constexpr bool operator==(const ShortString& left, std::string_view right) {
    return left.view() == right;
  }

 private:
  // text may be a view of this string itself, so it is copied out first.
  constexpr void assign(std::string_view text) {
    ShortString copy;
    copy += text;
    *this = copy;
  }

  std::array<char, CAPACITY> chars_{};
  std::uint8_t length_ = 0;
};

}  // namespace checklib
