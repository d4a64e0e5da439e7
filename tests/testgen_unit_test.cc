// The generator's pure parts: the random sequence, the console reading rules
// and the run-time error message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "testgen/random_source.h"
#include "testgen/runtime_error.h"
#include "testgen/size_reader.h"
#include "tests/support/doubles.h"

using namespace testgen;

// Checks the generator's parts in one process, without its files: the random sequence, the reading
// of sizes and the error message. The reader is fed from a string through sizesOf(), which turns
// its results into a plain list to compare. The sequence must stay exact, because the generated
// files depend on it.
TEST(RandomSource, FollowsTheFixedSequence) {
  RandomSource random;
  const struct {
    // The seed is the state after the call; the first being 1 means that the sequence starts from
    // 0. Each result equals range * seed / 2^32 rounded down: 3 * 3698175007 / 4294967296 is about
    // 2.58, giving 2.
    std::uint16_t range;
    std::uint32_t seed;
    std::uint16_t result;
  } calls[] = {{3, 1, 0},         {2, 134775814, 0},  {3, 3698175007u, 2},
               {2, 870078620, 0}, {2, 1172187917, 0}, {3, 2884733762u, 2}};
  for (const auto& call : calls) {
    EXPECT_EQ(call.result, random.randomBelow(call.range));
    EXPECT_EQ(call.seed, random.seed);
  }
  const std::uint32_t before = random.seed;
  // A range of 1 leaves one possible result, yet the call must still advance the seed.
  EXPECT_EQ(0, random.randomBelow(1));
  EXPECT_NE(before, random.seed);
  EXPECT_EQ(before * 134775813u + 1u, random.seed);
}

namespace {

std::vector<std::int32_t> sizesOf(const std::string& input, int count, std::size_t chunk) {
  testing_support::StringInput in(input, chunk);
  SizeReader reader(in);
  std::vector<std::int32_t> sizes;
  for (int i = 0; i < count; ++i) {
    const auto result = reader.next();
    // 9999 marks a result that is not a number, so no case may use it as a real size.
    sizes.push_back(result.kind == SizeReader::Result::number ? result.value : 9999);
  }
  return sizes;
}

}  // namespace

TEST(SizeReader, ReadsTheFirstNumberOfEachLine) {
  using Sizes = std::vector<std::int32_t>;
  const struct {
    const char* what;
    std::string input;
    // The length of this list sets how many sizes are read. A 1 and 32 zeros is cut to 32
    // characters, still far too large for 32 bits, hence 9999.
    Sizes sizes;  // 9999: not an integer
  } cases[] = {
      {"one per line", "3\n5\n", {3, 5, 0}},
      {"the rest of a line is dropped", "3 5\n7\n", {3, 7, 0}},
      {"empty lines and blanks are skipped", "\n\n  \t 4\r\n\r\n\n6", {4, 6, 0}},
      {"CR LF, LF and lone CR end lines", "1 x\r\n2 x\n3 x\r4\r", {1, 2, 3, 4}},
      {"control bytes are blanks", std::string("\0\x01 8\n", 5), {8, 0}},
      {"a token is at most 32 characters", std::string(32, '0') + "5 x\n6\n", {0, 6}},
      {"33 significant characters", "1" + std::string(32, '0') + "\n6\n", {9999}},
      {"not an integer", "5x\n6\n", {9999}},
      {"the integer syntax", "$10\n-3\n+7\n", {16, -3, 7}},
      {"Ctrl-Z ends input for good",
       "4\n\x1a"
       "5\n",
       {4, 0, 0}},
      {"a Ctrl-Z ends a token",
       "4\x1a"
       "5\n",
       {4, 0, 0}},
      {"the end of input", "4", {4, 0, 0}},
  };
  for (const auto& c : cases) {
    // Both chunk sizes must give the same sizes, wherever a token or a CR LF pair is split between
    // reads.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{4096}}) {
      Sizes sizes = sizesOf(c.input, static_cast<int>(c.sizes.size()), chunk);
      EXPECT_EQ(c.sizes, sizes) << c.what << ", chunk " << chunk;
    }
  }
}

TEST(SizeReader, ReadsNothingMoreAfterTheEnd) {
  testing_support::StringInput in("1\n", 4096);
  SizeReader reader(in);
  for (int i = 0; i < 5; ++i) reader.next();
  // One read brings the line and one finds the end; the later calls must remember the end and not
  // read again.
  EXPECT_EQ(2, in.reads);
}

TEST(RuntimeError, HasThreeDigitsAndAHexadecimalLocation) {
  EXPECT_EQ("Runtime error 106 at 0001:0030.\r\n", formatRuntimeError(106, {1, 0x30}));
  EXPECT_EQ("Runtime error 005 at 0001:00AB.\r\n", formatRuntimeError(5, {1, 0xAB}));
  // 260 is 256 + 4, so the message shows the low byte, 004.
  EXPECT_EQ("Runtime error 004 at FFFF:0000.\r\n", formatRuntimeError(260, {0xFFFF, 0}));
}
