// The verdict line as CMS takes it from a checker's standard error: one
// UTF-8 line that CMS shows the contestant as it stands.
//
// CMS refuses a message holding a control character or a character from
// U+007F to U+00BF (the evaluation fails), and older releases format the
// message with Python's % operator. The line is therefore the ICPC one
// (checklib/message_line.h), invisible bytes escaped, except that every
// byte whose glyph CMS would refuse or misread is escaped too. Those are
// the bytes 14, 15, 25 ('%'), F8, FA, FD and FF; with NUL, eight in all. No
// glyph is a control, and CR, LF and TAB become spaces as on the other lines.
#pragma once

#include <string>
#include <string_view>

namespace checklib {

// description and comment are CP866; an empty comment adds nothing.
std::string cmsMessageLine(std::string_view description, std::string_view comment);

}  // namespace checklib
