// The POSIX implementation of the platform, in-process, where its answers
// decide what the programs report.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/posix/posix_system.h"
#include "tests/support/process.h"

namespace {

// Why a file could not be opened decides who is blamed for it, so the POSIX
// file system must say it truly: out of descriptors is not "not there".
TEST(PosixFileSystem, TellsWhyAFileCouldNotBeOpened) {
  platform::FileSystem& files = platform::posixFileSystem();
  testing_support::TempDir dir;
  const std::string present = dir.write("present", "1");
  platform::IoError error = platform::IoError::other;
  EXPECT_NE(nullptr, files.openForReading(present, error));
  EXPECT_EQ(platform::IoError::none, error);
  EXPECT_EQ(nullptr, files.openForReading(dir.file("absent"), error));
  EXPECT_EQ(platform::IoError::notFound, error);
  EXPECT_EQ(nullptr, files.openForReading(dir.path(), error));
  EXPECT_EQ(platform::IoError::accessDenied, error);

  rlimit saved;
  ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &saved));
  // No descriptor above the ones open now.
  const int next = ::dup(0);
  ASSERT_GE(next, 0);
  ::close(next);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(next);
  ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &none));
  auto file = files.openForReading(present, error);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(nullptr, file);
  EXPECT_EQ(platform::IoError::tooManyOpen, error);
}

}  // namespace
