#include "checklib/cms_message.h"

#include "pcscreen/cp866.h"

namespace checklib {

std::string cmsMessageLine(std::string_view description, std::string_view comment) {
  std::string line = pcscreen::cp866ToUtf8Line(description);
  if (!comment.empty()) {
    line += ' ';
    line += pcscreen::cp866ToUtf8Line(comment);
  }
  return line;
}

}  // namespace checklib
