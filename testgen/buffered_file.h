// BufferedFile: a created text file written through a buffer. A write that
// fails leaves the buffer's contents unwritten, as the run-time error that
// follows requires: the file is neither flushed nor closed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace testgen {

class BufferedFile {
 public:
  static constexpr std::size_t BUFFER_SIZE = 4096;

  explicit BufferedFile(std::unique_ptr<platform::OutputFile> file) : file_(std::move(file)) {}

  // False when writing out a full buffer failed.
  bool write(std::string_view text);
  // Writes out the rest and closes the file; false when either failed.
  bool close();
  platform::IoError error() const { return file_->error(); }

 private:
  std::unique_ptr<platform::OutputFile> file_;
  std::string buffer_;
};

}  // namespace testgen
