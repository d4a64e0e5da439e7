/*
 * Gathers text in memory and passes it on in blocks of exactly BUFFER_SIZE bytes, leaving the
 * remainder for close.
 */
#include "testgen/buffered_file.h"

namespace testgen {

bool BufferedFile::write(std::string_view text) {
  buffer_ += text;
  std::size_t written = 0;
  // With 5000 bytes buffered, 4096 go out and 904 stay.
  while (buffer_.size() - written >= BUFFER_SIZE) {
    if (!file_->write(std::string_view(buffer_).substr(written, BUFFER_SIZE))) return false;
    written += BUFFER_SIZE;
  }
  buffer_.erase(0, written);
  return true;
}

bool BufferedFile::close() {
  if (!buffer_.empty() && !file_->write(buffer_)) return false;
  buffer_.clear();
  return file_->close();
}

}  // namespace testgen
