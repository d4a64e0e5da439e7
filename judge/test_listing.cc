/*
 * Turns a folder's file names into a sorted list of tests, or stops at the first fault with an
 * error. Names are parsed first, then sorted, and only then checked for duplicates and missing
 * answers. When error is set, tests may already hold entries, so error has to be looked at first.
 */
#include "judge/test_listing.h"

#include <algorithm>
#include <set>

namespace judge {
namespace {

// The number of a test file's name, or -1 when it is no test file, or -2
// when it is one whose number is past the largest.
long testNumber(const std::string& name) {
  const std::string prefix = "x_", suffix = ".tst";
  // The <= also turns away x_.tst, so digits below has at least one character.
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return -1;
  }
  const std::string digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  long number = 0;
  for (char digit : digits) {
    number = number * 10 + (digit - '0');
    // The limit is on the value, not the length: x_0000000000001.tst is still test 1.
    if (number > LARGEST_TEST_NUMBER) return -2;
  }
  return number;
}

}  // namespace

TestListing listTests(const std::vector<std::string>& names, const std::string& folder) {
  TestListing listing;
  // An empty folder gets no slash, which would make the names in the errors look like paths from
  // the root.
  const std::string in = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::set<std::string> present(names.begin(), names.end());
  for (const std::string& file : names) {
    const long number = testNumber(file);
    if (number == -1) continue;
    if (number == -2) {
      listing.error = in + file + ": a test number past " + std::to_string(LARGEST_TEST_NUMBER) +
                      ", the largest the judge takes";
      return listing;
    }
    listing.tests.push_back({number, file.substr(0, file.size() - 4)});
  }
  // Sorting brings equal numbers together, which the duplicate check below relies on; the tie on
  // the name makes its error the same whatever order the names came in.
  std::sort(listing.tests.begin(), listing.tests.end(), [](const TestFile& a, const TestFile& b) {
    return a.number != b.number ? a.number < b.number : a.name < b.name;
  });
  for (std::size_t i = 0; i < listing.tests.size(); ++i) {
    const TestFile& test = listing.tests[i];
    if (i > 0 && listing.tests[i - 1].number == test.number) {
      listing.error = in + listing.tests[i - 1].name + ".tst and " + in + test.name +
                      ".tst are both test " + std::to_string(test.number);
      return listing;
    }
    if (present.count(test.name + ".ans") == 0) {
      listing.error =
          "no answer " + in + test.name + ".ans for the test " + in + test.name + ".tst";
      return listing;
    }
  }
  return listing;
}

}  // namespace judge
