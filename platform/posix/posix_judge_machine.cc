/*
 * Gives the judge its files, folders, reports and program checks through one JudgeMachine object.
 * Every method passes its arguments unchanged to the free function of the same name in namespace
 * platform and hands back its result, so return values, out parameters and failure texts mean what
 * that function makes of them. The object holds no state: what must last between calls lies in the
 * file system or in the objects returned. A change in behaviour therefore belongs in the free
 * functions, and a new operation needs both a free function and an override here.
 */
#include "platform/posix/posix_judge_machine.h"

#include "platform/child_process.h"
#include "platform/kept_folder.h"
#include "platform/package_files.h"
#include "platform/report_file.h"
#include "platform/work_files.h"

namespace platform {
namespace {

// Each call the free function of its name, which reaches the system.
class PosixJudgeMachine final : public JudgeMachine {
 public:
  PathKind pathKind(const std::string& path, Links links) override {
    // The platform:: is needed here and in the methods below: a plain pathKind would find this
    // member first, and the call would recurse without end.
    return platform::pathKind(path, links);
  }
  bool isExecutableFile(const std::string& path, Links links) override {
    return platform::isExecutableFile(path, links);
  }
  bool makeFolder(const std::string& path, std::string& failure) override {
    return platform::makeFolder(path, failure);
  }
  bool emptyFolder(const std::string& path, std::string& failure) override {
    return platform::emptyFolder(path, failure);
  }
  bool removeTree(const std::string& path, std::string& failure) override {
    return platform::removeTree(path, failure);
  }
  bool isRegularFile(const std::string& path, std::string& failure) override {
    return platform::isRegularFile(path, failure);
  }
  bool copyRegularFile(const std::string& from, const std::string& to, std::uint64_t limit,
                       std::string& failure, std::uint64_t* copiedBytes, Links links) override {
    return platform::copyRegularFile(from, to, limit, failure, copiedBytes, links);
  }
  bool copyTree(const std::string& from, const std::string& to, std::string& failure) override {
    return platform::copyTree(from, to, failure);
  }
  bool createFile(const std::string& path, const std::string& bytes, unsigned mode,
                  std::string& failure) override {
    return platform::createFile(path, bytes, mode, failure);
  }
  bool setFileMode(const std::string& path, unsigned mode, std::string& failure) override {
    return platform::setFileMode(path, mode, failure);
  }
  std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                             std::string& failure, Links links) override {
    return platform::readRegularFile(path, limit, failure, links);
  }
  std::optional<std::vector<std::string>> folderEntries(const std::string& path,
                                                        std::string& failure) override {
    return platform::folderEntries(path, failure);
  }
  std::string absolutePath(const std::string& path) override {
    return platform::absolutePath(path);
  }
  bool claimReportFile(const std::string& path, bool& created, std::string& failure) override {
    return platform::claimReportFile(path, created, failure);
  }
  bool writeReportFile(const std::string& path, const std::string& bytes,
                       std::string& failure) override {
    return platform::writeReportFile(path, bytes, failure);
  }
  bool sameFile(const std::string& a, const std::string& b) override {
    return platform::sameFile(a, b);
  }
  bool removeReportFile(const std::string& path, std::string& failure) override {
    return platform::removeReportFile(path, failure);
  }
  std::string resolvedPath(const std::string& path, std::string& failure) override {
    return platform::resolvedPath(path, failure);
  }
  std::string kindInWords(const std::string& path, Links links) override {
    return platform::kindInWords(path, links);
  }
  std::unique_ptr<InputFile> openRegularFile(const std::string& path, Links links,
                                             std::string& failure) override {
    return platform::openRegularFile(path, links, failure);
  }
  // The caller owns the result, and the folder's descriptor stays open as long as it lives. The
  // path must be missing or an empty folder of the user's own; otherwise the result is null with
  // failure set.
  std::unique_ptr<KeptFolder> claimKeptFolder(const std::string& path,
                                              std::string& failure) override {
    return platform::claimKeptFolder(path, failure);
  }
  // A name with a slash is tested as a path, one without is looked for along PATH. True means an
  // executable regular file was found; its exec may still fail.
  bool canStart(const std::string& program) override { return platform::canStart(program); }
  std::string whyCannotStart(const std::string& program) override {
    return platform::whyCannotStart(program);
  }
  std::string startErrorText(int error) override { return platform::startErrorText(error); }
  // Empty when /proc/self/exe cannot be read.
  std::string ownExecutablePath() override { return platform::ownExecutablePath(); }
  // The folder is made under TMPDIR, or under /tmp when that is unset or empty: the prefix "run"
  // gives /tmp/run- and six characters that make the name new. An empty string means it could not
  // be made.
  std::string makeWorkFolder(const std::string& prefix) override {
    return platform::makeWorkFolder(prefix);
  }
  std::uint64_t availableBytes(const std::string& folder) override {
    return platform::availableBytes(folder);
  }
  bool standardOutputIsTerminal() override { return platform::standardOutputIsTerminal(); }
};

}  // namespace

// Built at the first call and shared by all callers, who must not delete it.
JudgeMachine& posixJudgeMachine() {
  static PosixJudgeMachine machine;
  return machine;
}

}  // namespace platform
