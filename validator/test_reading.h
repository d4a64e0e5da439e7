// Reading a test's file, or its answer's, into memory for the programs that
// look at one (validate, visualise): no more than problem::TEST_READ_LIMIT
// bytes, which keeps a huge file cheap and loses nothing, since a fault, or
// the bytes after a whole test, always shows within them.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace validator {

// Appends the file's bytes to bytes, in 8 KiB reads, until the file ends or
// at least the limit is held; false on a read error. A pipe or a terminal is
// read like a file.
bool readTestBytes(platform::InputFile& file, std::string& bytes);

// Opens the named file and reads it so: empty when it was read, else why
// not, for a message ("no such file"). A name that reaches a standard
// stream closed when the program started (/dev/stdin with standard input
// closed) is refused, not read as an empty file.
std::string readTestFile(platform::FileSystem& files, std::string_view name, std::string& bytes);

}  // namespace validator
