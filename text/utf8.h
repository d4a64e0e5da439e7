// Telling whole, harmless UTF-8 characters in bytes from outside (a
// solution's standard error, a file name), so that what is shown of them
// can never act as a control code or break the text it lands in.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The length of the UTF-8 character at text[at]: 1 for an ASCII byte
// (control bytes included, for the caller to judge), 2 to 4 for a whole,
// well-formed multi-byte sequence that is not a C1 control (U+0080 to
// U+009F, which some terminals obey), and 0 for anything else: a stray or
// cut-off byte, an overlong form, a surrogate, a code point past U+10FFFF.
std::size_t utf8CharacterAt(std::string_view text, std::size_t at);

}  // namespace text
