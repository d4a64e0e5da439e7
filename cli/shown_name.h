// A name from outside (a file name the user typed, a folder testgen was run
// in) as the programs echo it in their messages: made one harmless line, so
// that an escape sequence in it cannot act on the terminal that shows it.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Every whole, harmless UTF-8 character of the name as it is; a control
// byte (C0 or DEL), a C1 control and a byte that is no part of a whole
// character each shown as '?'.
std::string shownName(std::string_view name);

}  // namespace cli
