#include "judge/shown_name.h"

#include "text/safe_text.h"

namespace judge {

std::string shownName(const std::string& name) {
  return text::safeText(name, text::Replacement::question);
}

}  // namespace judge
