// The verdict as one UTF-8 line for a contest system that shows it to a
// person (ICPC's judgemessage.txt, CMS's standard error): the description,
// then a space and the comment when there is one, each CP866 byte as its PC
// glyph, CR, LF and TAB as spaces, so that no byte can end the line or act
// as a control code.
//
// Two bytes would still mislead there: NUL, whose glyph is a space, and FF,
// whose glyph is a no-break space, so that the output "1" and a NUL would
// read as "1 ", a right answer and a blank. Those, and whatever else the
// caller names, are written as their code in two hexadecimal digits between
// U+2039 and U+203A ("1‹00›"). The two marks are no CP866 glyph, so an
// escape never reads as text the file held. The native protocol's texts,
// the PC screen's and the result file's, keep every byte as it is.
#pragma once

#include <string>
#include <string_view>

#include "checklib/char_set.h"

namespace checklib {

// The bytes whose glyph shows as nothing, or as a blank that is none.
inline constexpr CharSet INVISIBLE_BYTES{0x00, 0xFF};

// description and comment are CP866; an empty comment adds nothing. Every
// byte of escaped is written as its code.
std::string messageLine(std::string_view description, std::string_view comment,
                        const CharSet& escaped = INVISIBLE_BYTES);

}  // namespace checklib
