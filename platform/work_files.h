// The judge's own file work in its working folder: folders made and emptied,
// a test copied in, what a run left read back. A file a solution could have
// touched is never trusted by its name alone: every file is opened without
// following a link and without blocking, and only a regular file is read or
// copied, so that a symbolic link to the jury's answer, a FIFO or a folder in
// its place is a failure the caller reports, never a hang or a leak. Nothing
// throws; every failure comes back as a sentence naming the file.
//
// A problem package's own files are read and copied through here too. The
// jury wrote them before any solution ran, and a package may link one
// test's file to another's, so a link among them is followed where the
// caller asks (Links::followed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Whether a symbolic link that a path ends in is followed to what it
// reaches, or taken as the link it is.
enum class Links { notFollowed, followed };

enum class PathKind { missing, regularFile, folder, other };

// What a path names. Missing also when a folder on the way is none, or a
// followed link reaches nothing; other for anything else (a link not
// followed, a FIFO), and for a path that cannot be examined at all.
PathKind pathKind(const std::string& path, Links links);

// Whether the path names a regular file with an execute bit for anyone.
bool isExecutableFile(const std::string& path, Links links);

// Makes a folder (its parent must exist); false with failure set when it
// cannot, or when something is there already.
bool makeFolder(const std::string& path, std::string& failure);

// Removes everything in a folder, the folder itself kept; links are removed,
// never followed. A solution's tree is removed whatever it did to it: at
// any depth, since the walk keeps its way on the heap and holds a few
// descriptors only, and through folders it closed to their owner, which
// are opened to the owner again (the folder emptied too). False with
// failure set, naming the entry, when something could not go.
bool emptyFolder(const std::string& path, std::string& failure);

// Removes a folder and everything in it, as emptyFolder does.
bool removeTree(const std::string& path, std::string& failure);

// Whether the path names a regular file (no link followed); failure says
// what it is otherwise.
bool isRegularFile(const std::string& path, std::string& failure);

// Copies a regular file; at most limit bytes of it when limit is not 0
// (truncated: the rest is dropped). The copy is created afresh, readable by
// everyone.
bool copyRegularFile(const std::string& from, const std::string& to, std::uint64_t limit,
                     std::string& failure, std::uint64_t* copiedBytes = nullptr,
                     Links links = Links::notFollowed);

// Copies a folder and everything in it to a new folder, as cp -R does: a
// link inside is made again as the same link, never followed, so that no
// link makes the copy loop or brings in what lies outside the tree (a
// relative one that points out of it no longer reaches its file); the
// folder named as from is followed when it is a link. The read, write and
// execute bits are kept, each folder's with its owner's all added, so that
// a build can write in the copy and the copy can be removed. A FIFO,
// socket or device inside is refused, never opened; a copy that fails is
// left half made for the caller to remove.
bool copyTree(const std::string& from, const std::string& to, std::string& failure);

// Creates a file that is not there yet with the bytes and the permission
// bits given, whatever the umask.
bool createFile(const std::string& path, const std::string& bytes, unsigned mode,
                std::string& failure);

// Sets the permission bits of a regular file; a link is refused, never
// followed.
bool setFileMode(const std::string& path, unsigned mode, std::string& failure);

// At most limit bytes of a regular file; none (with failure) when it is
// missing or anything else.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                           std::string& failure, Links links = Links::notFollowed);

// The names in a folder, "." and ".." left out; none with failure when it
// cannot be read.
std::optional<std::vector<std::string>> folderEntries(const std::string& path,
                                                      std::string& failure);

// The path made absolute against the current folder, without touching the
// file system beyond asking for that folder; empty when the current folder
// is gone.
std::string absolutePath(const std::string& path);

}  // namespace platform
