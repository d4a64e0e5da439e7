/*
 * Decides whether a path of the package may be used, by resolving its links and comparing the
 * result with the resolved root. regularFile and folder go through kind, which goes through
 * inside, and a refusal on that way leaves its message in error. Callers pass error in empty:
 * regularFile and folder take any text in it for a refusal.
 */
#include "judge/package_paths.h"

#include "judge/shown_name.h"
#include "platform/package_files.h"

namespace judge {

using platform::Links;
using platform::PathKind;

std::string PackagePaths::shown(const std::string& path) const {
  if (path == root_) return shownName(root_);
  // The slash keeps a sibling out: with root /p/ab, /p/ab/x is shown as x, but /p/abc/x in full.
  if (path.starts_with(root_ + "/")) return shownName(path.substr(root_.size() + 1));
  return shownName(path);
}

bool PackagePaths::inside(const std::string& path, std::string& error) const {
  std::string failure;
  const std::string resolved = platform::resolvedPath(path, failure);
  if (resolved.empty()) {
    error = shown(path) + " leads nowhere in the package (" + shownName(failure) + ")";
    return false;
  }
  // A root of "/" already ends in the slash; one more would give "//" and refuse what lies under
  // it.
  if (resolved == root_ || resolved.starts_with(root_ == "/" ? "/" : root_ + "/")) return true;
  error = shown(path) + " is a link that leads outside the package, to " + shownName(resolved) +
          ": refused";
  return false;
}

PathKind PackagePaths::kind(const std::string& path, std::string& error) const {
  const PathKind kind = platform::pathKind(path, Links::notFollowed);
  // Missing with error untouched means that nothing is there; missing with error set means
  // refused. A link counts as present at this point, even one whose target is gone.
  if (kind == PathKind::missing) return kind;
  // Resolved whole: a link on the way leads outside as much as one at its end.
  if (!inside(path, error)) return PathKind::missing;
  return platform::pathKind(path, Links::followed);
}

bool PackagePaths::regularFile(const std::string& path, std::string& error) const {
  const PathKind found = kind(path, error);
  if (!error.empty()) return false;
  if (found == PathKind::regularFile) return true;
  error = shown(path) +
          (found == PathKind::missing
               ? " is missing"
               : " is " + platform::kindInWords(path, Links::followed) + ", not a regular file");
  return false;
}

bool PackagePaths::folder(const std::string& path, std::string& error) const {
  const PathKind found = kind(path, error);
  if (!error.empty()) return false;
  if (found == PathKind::folder) return true;
  error = shown(path) +
          (found == PathKind::missing
               ? " is missing"
               : " is " + platform::kindInWords(path, Links::followed) + ", not a folder");
  return false;
}

}  // namespace judge
