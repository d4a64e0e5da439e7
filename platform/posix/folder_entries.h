// One walk over the entries of a folder, "." and ".." left out, that tells
// a failed read from the end of the list: readdir(3) returns null for both,
// and only errno, cleared before each call, says which.
#pragma once

#include <dirent.h>

#include <cerrno>
#include <string_view>
#include <type_traits>

namespace platform {

// Calls visit(const dirent&) for each entry of the open folder, from where
// its list stands, until visit returns false; a visitor returning nothing
// sees every entry. 0 when the list was read to its end or the visitor
// stopped; else the errno of the readdir that failed. The folder stays
// open, and a stopped walk may go on from where it stopped.
template <typename Visit>
[[nodiscard]] int forEachEntry(DIR* folder, Visit&& visit) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (!entry) return errno;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if constexpr (std::is_void_v<std::invoke_result_t<Visit&, const dirent&>>) {
      visit(*entry);
    } else if (!visit(*entry)) {
      return 0;
    }
  }
}

// The same over the folder at path, opened and closed here: also the errno
// of an opendir that failed.
template <typename Visit>
[[nodiscard]] int forEachEntry(const char* path, Visit&& visit) {
  DIR* folder = ::opendir(path);
  if (!folder) return errno;
  const int error = forEachEntry(folder, visit);
  ::closedir(folder);
  return error;
}

}  // namespace platform
