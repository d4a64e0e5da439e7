// Bulk membership scanning over a buffer, the scanner's hot path: a
// contestant's output may end in gigabytes of blanks.
#pragma once

#include <cstddef>

#include "checklib/char_set.h"

namespace checklib {

// A set prepared for scanning. Small sets (the blanks among them) are tested
// a block of 64 or 128 bytes at a time, with AVX2 where the processor has it;
// other sets byte by byte through the bitmap.
class SetScan {
 public:
  explicit SetScan(const CharSet& set);
  // The first position in [begin, end) whose byte is not in the set, or end.
  const unsigned char* findFirstNotIn(const unsigned char* begin, const unsigned char* end) const;

 private:
  // Skips whole blocks of members; the caller finishes byte by byte.
  const unsigned char* skipBlocks(const unsigned char* at, const unsigned char* end) const;

  CharSet set_;
  unsigned char members_[4]{};  // up to four members, repeated to fill
  bool few_ = false;
  unsigned char nibbleTable_[16]{};  // see skipNibblesAvx2
  bool nibbles_ = false;
};

}  // namespace checklib
