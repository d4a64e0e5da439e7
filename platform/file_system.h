// Files as the kit sees them: opened by name, read as raw bytes, written
// whole. Every operation reports its status to the caller; nothing throws and
// nothing ends the program. The POSIX implementation is in posix/; tests use
// in-memory doubles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

// Why an operation failed, in the terms the programs report to their users.
enum class IoError {
  none,
  notFound,        // no such file, or a path component is not a directory
  tooManyOpen,     // the process or the system is out of file handles
  accessDenied,    // permission, a directory in the way, other refusals
  noSpace,         // disk full, file too large, quota, a short write
  readOnlyMedium,  // read-only file system
  writeFault,      // input/output error while writing
  readFault,       // input/output error while reading
  outOfMemory,     // the system could not give the memory the call needed
  other,
};

// Which file a name or an open file is. Two names with the same identity
// are one file, however they are spelt: a hard link, a symbolic link, a
// path through another folder.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A file open for reading. Bytes arrive untranslated.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Fills buffer with up to capacity bytes. Returns the count, 0 at the end
  // of the file, or -1 when the read failed.
  virtual std::ptrdiff_t read(char* buffer, std::size_t capacity) = 0;
  // The file this is, so that nothing is written over it; none when the
  // system cannot tell.
  virtual std::optional<FileIdentity> identity() const = 0;
};

// A file open for writing. Writes are unbuffered: each call hands its bytes to
// the system at once.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all of the bytes; false (with error() set) when any were refused.
  virtual bool write(std::string_view bytes) = 0;
  // Releases the file; false when the system reports that it failed. A file
  // that is never closed is released by the destructor without a check.
  virtual bool close() = 0;
  virtual IoError error() const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The file named, or null with error set when it cannot be opened for any
  // reason. A directory is not a file and cannot be opened (accessDenied).
  virtual std::unique_ptr<InputFile> openForReading(std::string_view name, IoError& error) = 0;
  // Creates the file or empties an existing one; null with error set when
  // that is refused.
  virtual std::unique_ptr<OutputFile> create(std::string_view name, IoError& error) = 0;
  // The identity of the file a name reaches, links followed; none when it
  // reaches no file (yet).
  virtual std::optional<FileIdentity> identify(std::string_view name) = 0;
  // The process's standard input and output as files, for a contest system
  // that hands the contestant's output over a pipe or wants the outcome
  // there. They are read and written in order, never sought. Null when the
  // stream was closed when the process started: whatever stands in for it
  // since is no stream the caller meant.
  virtual std::unique_ptr<InputFile> standardInput() = 0;
  virtual std::unique_ptr<OutputFile> standardOutput() = 0;
  // Whether an open file is what stands in for a standard stream that was
  // closed when the process started (a name such as /dev/stdin reaches it
  // then): its bytes are no file the caller gave, not even an empty one.
  virtual bool isClosedStreamStandIn(const InputFile& file) = 0;
};

}  // namespace platform
