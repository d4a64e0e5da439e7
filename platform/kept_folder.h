// A folder of the user's where the judge keeps what each run left, for the
// user to read after it (judge --keep DIR). It is held open from its claim
// on, and everything in it is made relative to it, every folder on the way
// opened without following a link and every file created afresh, so that
// no link, planted there before or while the judge runs, is ever written
// through. Nothing throws; every failure comes back as a sentence naming
// the path.
#pragma once

#include <memory>
#include <string>

namespace platform {

class KeptFolder {
 public:
  virtual ~KeptFolder() = default;
  // Makes a folder at a path relative to this one ("x_3", "x_3/feedback"),
  // whose folders on the way are there.
  virtual bool makeFolder(const std::string& relative, std::string& failure) = 0;
  // Copies a regular file (a link is refused, never followed) to a path
  // relative to this folder, where nothing is yet.
  virtual bool copyIn(const std::string& from, const std::string& relative,
                      std::string& failure) = 0;
};

// Claims the folder: makes it when it is missing (its parent must be
// there); one that is there must be an empty folder of this user's own, not
// a link. Null with failure set otherwise.
std::unique_ptr<KeptFolder> claimKeptFolder(const std::string& path, std::string& failure);

}  // namespace platform
