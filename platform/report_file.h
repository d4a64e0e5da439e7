// A file a program writes for its user besides its standard output (the
// judge's --json and --html reports). It is claimed when the program starts,
// so that a path it cannot write is refused before any work is done, and
// written whole at the end. Nothing throws; every failure comes back as a
// sentence naming the file.
#pragma once

#include <string>

namespace platform {

// Makes sure the path can be written: opens it for writing, creating it
// empty when it is missing (created then true), and leaving a file that is
// there as it is. False with failure set when it cannot be written: a
// missing folder, a folder in its place, no permission, a read-only disk.
bool claimReportFile(const std::string& path, bool& created, std::string& failure);

// Writes the bytes as the whole of the file. False with failure set when any
// of them could not be written.
bool writeReportFile(const std::string& path, const std::string& bytes, std::string& failure);

// Whether two paths reach one file, links followed: a report must never be
// written over a file the program reads. False when either reaches none.
bool sameFile(const std::string& a, const std::string& b);

// Removes a file that claimReportFile created and nothing was written to,
// so that a run that ends early leaves no empty report behind.
bool removeReportFile(const std::string& path, std::string& failure);

}  // namespace platform
