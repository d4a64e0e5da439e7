// The paths of a problem package as the judge takes them: nothing of the
// package is trusted. Every path it names or holds must stay inside it,
// every link on the way resolved (a link that leads outside is refused,
// naming the link and where it leads), and a file that is read must be a
// regular file (a FIFO, a device or a folder in its place is refused as
// what it is). The messages name the path from the package's top, made
// safe to show (judge/shown_name.h).
#pragma once

#include <string>

#include "platform/work_files.h"

namespace judge {

class PackagePaths {
 public:
  // The package's folder, resolved (platform::resolvedPath).
  explicit PackagePaths(std::string root) : root_(std::move(root)) {}

  const std::string& root() const { return root_; }

  // The path from the package's top, as a message shows it.
  std::string shown(const std::string& path) const;

  // Whether the path, resolved, is the package's folder or lies in it;
  // false with error set when it leads outside, or nowhere.
  bool inside(const std::string& path, std::string& error) const;

  // What the path names, links inside the package followed; a link that
  // leads outside sets error (the kind is then missing).
  platform::PathKind kind(const std::string& path, std::string& error) const;

  // Whether the path is a regular file inside the package; error says
  // what it is otherwise ("data/secret/2.in is a FIFO, not a file").
  bool regularFile(const std::string& path, std::string& error) const;
  // The same for a folder.
  bool folder(const std::string& path, std::string& error) const;

 private:
  std::string root_;
};

}  // namespace judge
