// The result file handed back to the contest system: three lines, each ended
// by CR LF, in CP866.
#pragma once

#include <string>
#include <string_view>

#include "checklib/verdict.h"

namespace checklib {

std::string formatResultFile(VerdictCode code, std::string_view description,
                             std::string_view comment);

}  // namespace checklib
