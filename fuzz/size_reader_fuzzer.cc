// libFuzzer target: testgen's reading of the typed sizes. The bytes are read
// twice, whole and in chunks of the size byte 0 gives, so that tokens, line
// ends and Ctrl-Z fall on every read boundary: the nine results must agree,
// and once the input has ended it is never read again.
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "testgen/size_reader.h"
#include "tests/support/doubles.h"

using testgen::SizeReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  testing_support::StringInput whole(bytes, bytes.size() + 1);
  testing_support::StringInput pieces(bytes, 1 + data[0] % 16);
  SizeReader a(whole), b(pieces);
  for (int test = 0; test < 9; ++test) {
    const SizeReader::Result x = a.next(), y = b.next();
    fuzzing::require(x.kind == y.kind && x.value == y.value);
    if (x.kind == SizeReader::Result::notAnInteger) break;  // the run stops there
    fuzzing::require(x.kind == SizeReader::Result::number);
  }
  // One read brings everything, a second finds the end; there is no third.
  a.next();
  fuzzing::require(whole.reads <= 2);
  return 0;
}
