// The box on its own, as the runner makes it: a step of making it that
// fails says which step, on which path, and why.
#include "sandbox/box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/process.h"

namespace {

using sandbox::Box;
using sandbox::BoxSettings;
using testing_support::TempDir;

// A user that owns nothing here and is none of the box's.
constexpr uid_t STRANGER = 23456;

std::string resolved(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

// A path the judge may read and the box's keeper may not reach: as root,
// the keeper keeps root's user but not its rights over files of users its
// namespace does not know, so a folder closed to others of such a user
// stops it where the judge goes through.
TEST(Box, AStepThatFailsNamesItsPath) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "skipped: a path the judge reaches and its box's keeper does not needs root";
  }
  TempDir dir;
  const std::string closed = dir.file("closed");
  ASSERT_EQ(0, ::mkdir(closed.c_str(), 0700));
  const std::string input = resolved(dir.write("closed/input", "1\n"));
  ASSERT_EQ(0, ::chown(closed.c_str(), STRANGER, STRANGER));

  BoxSettings settings;
  settings.program = resolved("/bin/true");
  std::string failure;
  std::unique_ptr<Box> box = Box::start(settings, failure);
  if (!box && failure.rfind("cannot make the box's namespaces", 0) == 0) {
    GTEST_SKIP() << "skipped: no box can be made here: " << failure;
  }
  ASSERT_NE(nullptr, box) << failure;
  box.reset();

  settings.readOnlyPaths = {input};
  failure.clear();
  box = Box::start(settings, failure);
  EXPECT_EQ(nullptr, box);
  EXPECT_EQ("cannot make the box: showing a path in the box: " + input + ": Permission denied",
            failure);
}

}  // namespace
