// The judge's work files where the package judge leans on them: a tree
// copied as cp -R copies it, and files made with the modes a judge host
// gives them, links never followed where that could leak or loop.
#include "platform/work_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace {

using platform::Links;
using platform::PathKind;
using testing_support::linkText;

unsigned modeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(WorkFiles, CopiesATreeKeepingModesAndLinksAsLinks) {
  testing_support::TempDir dir;
  ::mkdir(dir.file("tree").c_str(), 0755);
  ::mkdir(dir.file("tree/sub").c_str(), 0755);
  ::chmod(dir.write("tree/build", "#!/bin/sh\n").c_str(), 0750);
  ::chmod(dir.write("tree/sub/data", "bytes").c_str(), 0600);
  ::chmod(dir.file("tree/sub").c_str(), 0555);  // read-only: its copy still takes a build's files
  dir.write("outside", "the jury's answer");
  ASSERT_EQ(0, ::symlink("build", dir.file("tree/near").c_str()));
  ASSERT_EQ(0, ::symlink(dir.file("outside").c_str(), dir.file("tree/far").c_str()));
  ASSERT_EQ(0, ::symlink(".", dir.file("tree/loop").c_str()));
  // The folder named is followed when it is a link.
  ASSERT_EQ(0, ::symlink("tree", dir.file("named").c_str()));

  std::string failure;
  ASSERT_TRUE(platform::copyTree(dir.file("named"), dir.file("copy"), failure)) << failure;
  EXPECT_EQ("#!/bin/sh\n", dir.read("copy/build"));
  EXPECT_EQ("bytes", dir.read("copy/sub/data"));
  EXPECT_EQ(0750u, modeOf(dir.file("copy/build")));
  EXPECT_EQ(0600u, modeOf(dir.file("copy/sub/data")));
  EXPECT_EQ(0755u, modeOf(dir.file("copy/sub")));
  EXPECT_TRUE(platform::isExecutableFile(dir.file("copy/build"), Links::notFollowed));
  EXPECT_FALSE(platform::isExecutableFile(dir.file("copy/sub/data"), Links::notFollowed));
  EXPECT_EQ(PathKind::folder, platform::pathKind(dir.file("copy"), Links::notFollowed));
  for (const char* link : {"near", "far", "loop"}) {
    EXPECT_EQ(PathKind::other, platform::pathKind(dir.file("copy/") + link, Links::notFollowed))
        << link;
    EXPECT_EQ(linkText(dir.file("tree/") + link), linkText(dir.file("copy/") + link)) << link;
  }
  EXPECT_EQ(PathKind::regularFile, platform::pathKind(dir.file("copy/near"), Links::followed));
  EXPECT_EQ(PathKind::folder, platform::pathKind(dir.file("copy/loop"), Links::followed));

  // Nothing is copied over what is there, and no FIFO is opened.
  EXPECT_FALSE(platform::copyTree(dir.file("tree"), dir.file("copy"), failure));
  EXPECT_NE(std::string::npos, failure.find("cannot make the folder " + dir.file("copy")))
      << failure;
  ::chmod(dir.file("tree/sub").c_str(), 0755);
  ASSERT_EQ(0, ::mkfifo(dir.file("tree/sub/pipe").c_str(), 0600));
  failure.clear();
  EXPECT_FALSE(platform::copyTree(dir.file("tree"), dir.file("again"), failure));
  EXPECT_EQ(dir.file("tree/sub/pipe") + " is a FIFO", failure);
}

TEST(WorkFiles, MakesFilesWithTheModesGivenAndNeverThroughALink) {
  testing_support::TempDir dir;
  const mode_t saved = ::umask(077);
  std::string failure;
  const bool created = platform::createFile(dir.file("build"), "#!/bin/sh\n", 0755, failure);
  ::umask(saved);
  ASSERT_TRUE(created) << failure;
  EXPECT_EQ("#!/bin/sh\n", dir.read("build"));
  EXPECT_EQ(0755u, modeOf(dir.file("build")));
  EXPECT_FALSE(platform::createFile(dir.file("build"), "again", 0644, failure));
  EXPECT_EQ("#!/bin/sh\n", dir.read("build"));

  ASSERT_TRUE(platform::setFileMode(dir.file("build"), 0644, failure)) << failure;
  EXPECT_EQ(0644u, modeOf(dir.file("build")));
  ASSERT_EQ(0, ::symlink("build", dir.file("link").c_str()));
  EXPECT_FALSE(platform::setFileMode(dir.file("link"), 0777, failure));
  EXPECT_EQ(dir.file("link") + " is a symbolic link", failure);
  EXPECT_EQ(0644u, modeOf(dir.file("build")));

  // A copy or a read follows a link only when asked to.
  EXPECT_FALSE(platform::readRegularFile(dir.file("link"), 100, failure));
  EXPECT_EQ(
      "#!/bin/sh\n",
      platform::readRegularFile(dir.file("link"), 100, failure, Links::followed).value_or(failure));
  EXPECT_FALSE(platform::copyRegularFile(dir.file("link"), dir.file("copy"), 0, failure));
  EXPECT_TRUE(platform::copyRegularFile(dir.file("link"), dir.file("copy"), 0, failure, nullptr,
                                        Links::followed))
      << failure;
  EXPECT_EQ("#!/bin/sh\n", dir.read("copy"));
}

}  // namespace
