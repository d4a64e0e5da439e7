/*
 * Walks a name by UTF-8 characters, copying or masking each.
 */
#include "cli/shown_name.h"

#include "text/utf8.h"

namespace cli {

std::string shownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    const std::size_t length = text::utf8CharacterAt(name, i);
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      shown += '?';
      // Advances one byte only, so a whole character right after a broken one is still found.
      ++i;
      continue;
    }
    shown.append(name, i, length);
    i += length;
  }
  return shown;
}

}  // namespace cli
