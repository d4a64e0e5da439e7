// The start-up every checker built on the library shares: the command line
//   <program> <input file> <output file> <answer file> [<result file>]
// is checked, the result file's name is remembered and the three scanners are
// opened in their roles.
#pragma once

#include <string>

#include "checklib/short_string.h"

namespace checklib {

// The fourth argument, or empty: where conclude() writes the result. The
// name is cut to 255 characters for messages; resultFilePath keeps it whole,
// so that a long path is never created shortened.
extern ShortString resultFileName;
extern std::string resultFilePath;
// The checker's own file name, for the usage message.
extern ShortString programName;

// Runs the kit's own start-up on main's arguments; a wrong argument count
// ends the run as a failure with the usage message. A checker for another
// contest system starts with startUp(protocol, argc, argv) of protocol.h.
void startUp(int argc, const char* const* argv);

// What follows the last '/' or '\' of the path the program was started by.
std::string_view programFileName(std::string_view path);

}  // namespace checklib
