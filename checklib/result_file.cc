#include "checklib/result_file.h"

namespace checklib {

std::string formatResultFile(VerdictCode code, std::string_view description,
                             std::string_view comment) {
  std::string text = ".Result Number = " + std::to_string(code) + "\r\n";
  text += ".Result Description = ";
  text += description;
  text += "\r\n.Check Comments = ";
  text += comment;
  text += "\r\n";
  return text;
}

}  // namespace checklib
