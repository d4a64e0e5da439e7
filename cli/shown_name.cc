#include "cli/shown_name.h"

#include "text/safe_text.h"

namespace cli {

std::string shownName(std::string_view name) {
  return text::safeText(name, text::Replacement::question);
}

}  // namespace cli
