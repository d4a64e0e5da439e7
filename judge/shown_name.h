// A name that comes from a problem package (a test's, a submission's, a
// validator's, a folder's), as the judge shows it at a terminal, in JSON
// and in HTML: its control characters (C1 ones too) and broken UTF-8 each
// '?', so that a name can neither forge a row nor act on the terminal, and
// the JSON holds nothing but UTF-8. The name itself is kept for the files.
#pragma once

#include <string>

namespace judge {

std::string shownName(const std::string& name);

}  // namespace judge
