// The user's wish for text without colours (https://no-color.org): NO_COLOR
// set to anything but the empty string. A program that colours its text at
// a terminal leaves the colours out then, and changes nothing else.
#pragma once

#include "platform/environment.h"

namespace platform {

inline bool noColourWanted(const Environment& environment) {
  const std::optional<std::string> value = environment.variable("NO_COLOR");
  return value && !value->empty();
}

}  // namespace platform
