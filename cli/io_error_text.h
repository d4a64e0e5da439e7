// Why a file could not be read, in the words of the programs' messages
// ("validate: cannot read t.tst: no such file").
#pragma once

#include <string>

#include "platform/file_system.h"

namespace cli {

std::string ioErrorText(platform::IoError error);

}  // namespace cli
