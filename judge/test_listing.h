// Which tests a folder holds: every x_N.tst, N a whole number, each with
// its answer x_N.ans beside it. The listing is made from the folder's names
// alone, before anything is judged, so that a test set the judge cannot
// judge whole is refused at once, naming the file: a missing answer, two
// files of one test number (x_01.tst and x_1.tst), a number past the
// largest it takes. Names not of the form x_N.tst are not tests and are
// left alone.
#pragma once

#include <string>
#include <vector>

namespace judge {

// The largest test number: nine digits.
constexpr long LARGEST_TEST_NUMBER = 999999999;

struct TestFile {
  long number;
  std::string name;  // x_N as it is spelt in the folder, x_01 say
};

struct TestListing {
  std::vector<TestFile> tests;  // in the order of N
  std::string error;            // naming the files; empty when the listing is good
};

// The tests among the names of a folder's entries; the folder, as the user
// named it, only goes into the error.
TestListing listTests(const std::vector<std::string>& names, const std::string& folder);

}  // namespace judge
