// Bulk membership scanning over a buffer, the scanner's hot path: a
// contestant's output may end in gigabytes of blanks.
#pragma once

#include <cstddef>

#include "checklib/char_set.h"

namespace checklib {

// A set prepared for scanning: sets of up to four members are tested sixteen
// bytes at a time, larger ones through the bitmap.
class SetScan {
 public:
  explicit SetScan(const CharSet& set);
  // The first position in [begin, end) whose byte is not in the set, or end.
  const unsigned char* findFirstNotIn(const unsigned char* begin, const unsigned char* end) const;

 private:
  CharSet set_;
  unsigned char members_[4]{};
  bool few_ = false;
};

}  // namespace checklib
