// What the judge asks of a problem package's files beyond reading them
// whole (platform/work_files.h): where a path really leads, links and all,
// so that nothing of the package reaches outside it; what kind of file a
// path names, in words, for the message that refuses it; and a regular file
// opened to be read as a stream, a bounded buffer at a time, so that an
// answer of any size is compared without holding it. Nothing throws; every
// failure comes back as a sentence naming the file.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/work_files.h"

namespace platform {

// The absolute path a path leads to, every link on the way and at its end
// resolved, "." and ".." taken; empty with failure set when some part of
// it is missing, or a link loops.
std::string resolvedPath(const std::string& path, std::string& failure);

// What a path names, as a message says it: "a regular file", "a folder",
// "a FIFO", "a socket", "a device", "a symbolic link" (not followed),
// "missing".
std::string kindInWords(const std::string& path, Links links);

// A regular file open for reading, never anything else: the open neither
// blocks (a FIFO) nor follows a link unless asked to; null with failure set
// when the path names anything but a regular file, or cannot be opened.
std::unique_ptr<InputFile> openRegularFile(const std::string& path, Links links,
                                           std::string& failure);

}  // namespace platform
