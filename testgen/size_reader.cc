/*
 * Reads sizes through a one-byte lookahead over a refillable buffer: peek() shows a byte without
 * taking it, and next() takes it by advancing position_.
 */
#include "testgen/size_reader.h"

#include "checklib/parse_integer.h"

namespace testgen {

namespace {
constexpr int CTRL_Z = 26;
}  // namespace

int SizeReader::peek() {
  if (position_ < length_) return static_cast<unsigned char>(buffer_[position_]);
  if (ended_) return END;
  const std::ptrdiff_t count = in_.read(buffer_, sizeof buffer_);
  // Unlike the end of input, a failure is not remembered, so a later peek() reads again.
  if (count < 0) return FAILED;
  if (count == 0) {
    ended_ = true;
    return END;
  }
  position_ = 0;
  length_ = static_cast<std::size_t>(count);
  return static_cast<unsigned char>(buffer_[0]);
}

SizeReader::Result SizeReader::next() {
  int c;
  while ((c = peek()) >= 0 && c <= 32 && c != CTRL_Z) ++position_;
  std::string token;
  // Looking comes before the length test, so after a full token c already holds what follows it.
  while ((c = peek()) > 32 && token.size() < MAX_SIZE_TOKEN) {
    token += static_cast<char>(c);
    ++position_;
  }
  if (c == FAILED) return {Result::readFailed, 0};
  if (token.empty()) return {Result::number, 0};
  const checklib::ParsedInteger parsed = checklib::parseInteger(token);
  if (!parsed.valid) return {Result::notAnInteger, 0};
  // The rest of the line, the rest of an over-long token included.
  while ((c = peek()) >= 0 && c != CTRL_Z) {
    ++position_;
    if (c == '\r' || c == '\n') break;
  }
  if (c == FAILED) return {Result::readFailed, 0};
  return {Result::number, parsed.value};
}

}  // namespace testgen
