// The judge's work files where the package judge leans on them: a tree
// copied as cp -R copies it, and files made with the modes a judge host
// gives them, links never followed where that could leak or loop.
#include "platform/work_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/support/process.h"

namespace {

using platform::Links;
using platform::PathKind;
using testing_support::linkText;

unsigned modeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Makes the folders d/d/... depth deep in the folder open as fd, which is
// taken, and returns the deepest, open; -1 when a step fails. By
// descriptor: the path of the deepest is longer than any call takes.
int makeDeepFolders(int fd, int depth) {
  for (int i = 0; i < depth && fd >= 0; ++i) {
    const int next =
        ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ::close(fd);
    fd = next;
  }
  return fd;
}

bool writeAt(int fd, const char* name, const std::string& bytes) {
  const int file = ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const bool written =
      file >= 0 && ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(file) == 0 && written;
}

// In top, a tree as a hostile solution leaves one: folders 20000 deep, the
// deepest holding a file, a FIFO, links to what lies outside and a folder
// closed to everyone with a file in it, itself closed to writing and the
// folder above it to everyone; beside them a folder of more subfolders
// than a walk reads at once.
bool makeHostileTree(const std::string& top, const std::string& outside) {
  const int bottom =
      makeDeepFolders(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 20000);
  if (bottom < 0) return false;
  bool made = writeAt(bottom, "file", "bytes") && ::mkfifoat(bottom, "fifo", 0644) == 0 &&
              ::symlinkat(outside.c_str(), bottom, "to-folder") == 0 &&
              ::symlinkat((outside + "/kept").c_str(), bottom, "to-file") == 0 &&
              ::symlinkat("../../../..", bottom, "up") == 0 &&
              ::symlinkat(".", bottom, "loop") == 0 && ::mkdirat(bottom, "closed", 0755) == 0;
  const int closed = made ? ::openat(bottom, "closed", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  made = closed >= 0 && writeAt(closed, "file", "bytes") && ::fchmod(closed, 0) == 0;
  ::close(closed);
  const int above = ::openat(bottom, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  made = made && ::fchmod(bottom, 0500) == 0 && above >= 0 && ::fchmod(above, 0) == 0;
  ::close(above);
  ::close(bottom);
  const std::string wide = top + "/wide";
  made = made && ::mkdir(wide.c_str(), 0755) == 0;
  for (int i = 0; made && i < 1100; ++i) {
    const std::string folder = wide + "/" + std::to_string(i);
    made = ::mkdir(folder.c_str(), 0755) == 0;
  }
  return made;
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

// A solution's tree is emptied and removed whatever its depth, with a
// handful of descriptors, through folders it closed, and never through a
// link: what the links reach stays. As root, whom no mode stops, and as
// the user nobody, the tree's owner, whom a closed folder does stop.
TEST(WorkFiles, EmptiesAndRemovesATreeDeeperThanAnyStackWithoutFollowingALink) {
  testing_support::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  ::mkdir(dir.file("outside").c_str(), 0755);
  dir.write("outside/kept", "the jury's answer");
  std::vector<bool> asNobody = {false};
  if (::geteuid() == 0) asNobody.push_back(true);
  for (const bool nobody : asNobody) {
    const std::string who = nobody ? "as nobody" : "as this user";
    const std::string mine = dir.file(nobody ? "nobody" : "mine");
    ::mkdir(mine.c_str(), 0777);
    ::chmod(mine.c_str(), 0777);
    const std::string top = mine + "/top";
    // In a child, few descriptors allowed: the walk holds only a few.
    const auto inChild = [&](const std::function<bool()>& step) {
      return testing_support::childSucceeds([&] {
        const rlimit few{16, 16};
        return (!nobody || testing_support::becomeNobody()) &&
               ::setrlimit(RLIMIT_NOFILE, &few) == 0 && step();
      });
    };
    EXPECT_TRUE(inChild([&] {
      return ::mkdir(top.c_str(), 0755) == 0 && makeHostileTree(top, dir.file("outside")) &&
             ::chmod(top.c_str(), 0) == 0;
    })) << who
        << ": the tree could not be made";
    EXPECT_TRUE(inChild([&] {
      std::string ignored;
      return platform::emptyFolder(top, ignored);
    })) << who;
    std::string failure;
    EXPECT_EQ(std::vector<std::string>{},
              platform::folderEntries(top, failure).value_or(std::vector<std::string>{failure}))
        << who;
    EXPECT_EQ(0700u, modeOf(top) & 0700) << who << ": the folder emptied is open to its owner";
    // And the folder itself goes, closed as it may be.
    EXPECT_TRUE(inChild([&] {
      std::string ignored;
      const std::string closed = top + "/closed";
      return ::mkdir(closed.c_str(), 0755) == 0 && ::mkdir((closed + "/in").c_str(), 0755) == 0 &&
             ::chmod(closed.c_str(), 0) == 0 && ::chmod(top.c_str(), 0500) == 0 &&
             platform::removeTree(top, ignored);
    })) << who;
    EXPECT_EQ(PathKind::missing, platform::pathKind(top, Links::notFollowed)) << who;
    EXPECT_EQ("the jury's answer", dir.read("outside/kept")) << who;
  }
}

// What cannot go is said, naming it; a long way down is shortened.
TEST(WorkFiles, AnEntryThatCannotBeRemovedIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root to make what nobody cannot remove";
  testing_support::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string top = dir.file("top");
  ::mkdir(top.c_str(), 0755);
  const int bottom = makeDeepFolders(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 10);
  ASSERT_GE(bottom, 0);
  ASSERT_EQ(0, ::mkdirat(bottom, "held", 0755));
  const int held = ::openat(bottom, "held", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_TRUE(writeAt(held, "file", "bytes"));
  ::close(held);
  ::close(bottom);
  // Nobody's, but for the folder held and its file.
  std::string path = top;
  for (int i = 0; i <= 10; ++i) {
    ASSERT_EQ(0, ::chown(path.c_str(), testing_support::NOBODY, testing_support::NOBODY));
    path += "/d";
  }
  const std::string expected =
      "cannot remove " + top + "/d/d/d/.../d/d/held/file" + " (11 folders down): Permission denied";
  EXPECT_TRUE(testing_support::childSucceeds([&] {
    std::string failure;
    return testing_support::becomeNobody() && !platform::emptyFolder(top, failure) &&
           failure == expected;
  })) << expected;
  std::string failure;
  EXPECT_TRUE(platform::removeTree(top, failure)) << failure;
}

}  // namespace
