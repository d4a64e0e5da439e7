#include "judge/shown_name.h"

#include "text/utf8.h"

namespace judge {

std::string shownName(const std::string& name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x80) {
      shown += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
      ++i;
      continue;
    }
    // A C1 control is no character to utf8CharacterAt: each of its bytes
    // becomes a '?' as broken UTF-8 does.
    const std::size_t length = text::utf8CharacterAt(name, i);
    if (length == 0) {
      shown += '?';
      ++i;
      continue;
    }
    shown.append(name, i, length);
    i += length;
  }
  return shown;
}

}  // namespace judge
