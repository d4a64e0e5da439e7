// The start-up every checker built on the library shares: the command line
//   <program> <input file> <output file> <answer file> [<result file>]
// is checked, the result file's name is remembered and the three scanners are
// opened in their roles.
#pragma once

#include <string>
#include <string_view>

#include "checklib/short_string.h"

namespace checklib {

// The fourth argument, or empty: where conclude() writes the result. The
// whole path is what is created, so that a long one is never created
// shortened; shown() is its first 255 characters, for messages.
class ResultFileName {
 public:
  void set(std::string_view path) {
    path_ = path;
    shown_ = path;
  }
  void clear() { set(""); }
  bool empty() const { return path_.empty(); }
  const std::string& path() const { return path_; }
  const ShortString& shown() const { return shown_; }

 private:
  std::string path_;
  ShortString shown_;
};
extern ResultFileName resultFileName;
// The checker's own file name, for the usage message.
extern ShortString programName;

// Runs the kit's own start-up on main's arguments; a wrong argument count
// ends the run as a failure with the usage message. A checker for another
// contest system starts with startUp(protocol, argc, argv) of protocol.h.
void startUp(int argc, const char* const* argv);

// What follows the last '/' or '\' of the path the program was started by.
std::string_view programFileName(std::string_view path);

}  // namespace checklib
