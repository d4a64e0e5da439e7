// The judge's own file work in its working folder: folders made and emptied,
// a test copied in, what a run left read back. A file a solution could have
// touched is never trusted by its name alone: every file is opened without
// following a link and without blocking, and only a regular file is read or
// copied, so that a symbolic link to the jury's answer, a FIFO or a folder in
// its place is a failure the caller reports, never a hang or a leak. Nothing
// throws; every failure comes back as a sentence naming the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Makes a folder (its parent must exist); false with failure set when it
// cannot, or when something is there already.
bool makeFolder(const std::string& path, std::string& failure);

// Removes everything in a folder, the folder itself kept; links are removed,
// never followed. False with failure set when something could not go.
bool emptyFolder(const std::string& path, std::string& failure);

// Removes a folder and everything in it.
bool removeTree(const std::string& path, std::string& failure);

// Whether the path names a regular file (no link followed); failure says
// what it is otherwise.
bool isRegularFile(const std::string& path, std::string& failure);

// Copies a regular file; at most limit bytes of it when limit is not 0
// (truncated: the rest is dropped). The copy is created afresh, readable by
// everyone.
bool copyRegularFile(const std::string& from, const std::string& to, std::uint64_t limit,
                     std::string& failure, std::uint64_t* copiedBytes = nullptr);

// At most limit bytes of a regular file; none (with failure) when it is
// missing or anything else.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           std::string& failure);

// The names in a folder, "." and ".." left out; none with failure when it
// cannot be read.
std::optional<std::vector<std::string>> folderEntries(const std::string& path,
                                                      std::string& failure);

// The path made absolute against the current folder, without touching the
// file system beyond asking for that folder; empty when the current folder
// is gone.
std::string absolutePath(const std::string& path);

}  // namespace platform
