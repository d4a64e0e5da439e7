/*
 * Keeps the screen as rows of CP866 bytes that grow only when a cell is written; moving the cursor
 * stores nothing.
 */
#include "pcscreen/screen_model.h"

#include "pcscreen/cp866.h"

namespace pcscreen {

void ScreenModel::put(unsigned char byte) {
  switch (byte) {
    case '\r':
      column_ = 0;
      return;
    case '\n':
      ++row_;
      return;
    case '\a':
      return;
    case '\b':
      if (column_ > 0) --column_;
      return;
    default:
      break;
  }
  if (rows_.size() <= row_) rows_.resize(row_ + 1);
  std::string& cells = rows_[row_];
  // Writing at column 5 of an empty row first fills columns 0 to 4 with spaces.
  if (cells.size() <= column_) cells.resize(column_ + 1, ' ');
  cells[column_] = static_cast<char>(byte);
  // The wrap comes at once, so CR LF after 80 characters leaves an empty row.
  if (++column_ == WIDTH) {
    column_ = 0;
    ++row_;
  }
}

std::string ScreenModel::transcript() const {
  std::size_t last = rows_.size();
  while (last > 0 && rows_[last - 1].empty()) --last;
  std::string out;
  for (std::size_t r = 0; r < last; ++r) {
    out += cp866ToUtf8(rows_[r]);
    out += '\n';
  }
  return out;
}

}  // namespace pcscreen
