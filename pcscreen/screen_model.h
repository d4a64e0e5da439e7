// The PC colour text screen as a pure model: 80 columns, a cursor and the
// cells written so far. CR returns to the left edge, LF moves one row down in
// the same column, BEL leaves the cursor where it is, BS moves one column left
// but never past the left edge, and a character written in the last column
// wraps to the next row. Every other byte is a cell showing its glyph. Rows
// that would scroll off the top of the physical screen are kept, so the model
// can be written out whole as a transcript.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pcscreen {

class ScreenModel {
 public:
  static constexpr std::size_t WIDTH = 80;

  void put(unsigned char byte);
  void put(std::string_view bytes) {
    for (char c : bytes) put(static_cast<unsigned char>(c));
  }

  std::size_t row() const { return row_; }
  std::size_t column() const { return column_; }

  // Every row from the first to the last that holds a written cell, each as
  // the UTF-8 of its glyphs up to its last written cell and an LF. Cells
  // never written inside a row show as spaces.
  std::string transcript() const;

 private:
  std::vector<std::string> rows_;  // CP866 bytes of the written cells
  std::size_t row_ = 0;
  std::size_t column_ = 0;
};

}  // namespace pcscreen
