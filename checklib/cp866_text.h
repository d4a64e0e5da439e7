// A setter's text in another script, turned into the library's code page.
//
// The library's texts, and every comment a checker concludes with, are code
// page 866 (the PC's, with Cyrillic): the native screen and result file show
// its bytes as they are, and the ICPC and CMS protocols turn them into UTF-8.
// A UTF-8 comment would come out as other letters ("Ответ" as "╨Ю╤В╨▓╨╡╤В").
// A literal turns at compile time with pcscreen's "Ответ"_cp866
// (pcscreen/cp866.h), where a character outside the code page does not
// compile; a text made at run time turns here.
#pragma once

#include <string_view>

#include "checklib/short_string.h"

namespace checklib {

// The CP866 form of a UTF-8 text: ASCII as it is, every other character the
// code page holds (Cyrillic, the box drawing, a no-break space) as its byte,
// and any other character, and each byte of broken UTF-8, as '?'. Cut to
// the first 255 characters, as every ShortString is.
ShortString cp866FromUtf8(std::string_view utf8);

}  // namespace checklib
