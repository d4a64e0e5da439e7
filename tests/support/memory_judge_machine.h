// The judge's machine held in memory (platform/judge_machine.h): folders and
// regular files under absolute paths, nothing on disk, so that a test
// judges with a fake runner and writes no file. Programs are the files
// with an execute bit; the work folders are made under /tmp. Safe to use
// from the judge's threads at once.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/judge_machine.h"

namespace testing_support {

class MemoryJudgeMachine final : public platform::JudgeMachine {
 public:
  MemoryJudgeMachine();

  // For the test: a file written whole (its folders made), read back, and
  // what a folder holds.
  void write(const std::string& path, const std::string& bytes, unsigned mode = 0644);
  std::optional<std::string> read(const std::string& path) const;
  bool exists(const std::string& path) const;
  std::vector<std::string> entries(const std::string& folder) const;

  // What standardOutputIsTerminal and availableBytes answer.
  bool terminal = false;
  std::uint64_t freeBytes = std::numeric_limits<std::uint64_t>::max();

  platform::PathKind pathKind(const std::string& path, platform::Links links) override;
  bool isExecutableFile(const std::string& path, platform::Links links) override;
  bool makeFolder(const std::string& path, std::string& failure) override;
  bool emptyFolder(const std::string& path, std::string& failure) override;
  bool removeTree(const std::string& path, std::string& failure) override;
  bool isRegularFile(const std::string& path, std::string& failure) override;
  bool copyRegularFile(const std::string& from, const std::string& to, std::uint64_t limit,
                       std::string& failure, std::uint64_t* copiedBytes = nullptr,
                       platform::Links links = platform::Links::notFollowed) override;
  bool copyTree(const std::string& from, const std::string& to, std::string& failure) override;
  bool createFile(const std::string& path, const std::string& bytes, unsigned mode,
                  std::string& failure) override;
  bool setFileMode(const std::string& path, unsigned mode, std::string& failure) override;
  std::optional<std::string> readRegularFile(
      const std::string& path, std::size_t limit, std::string& failure,
      platform::Links links = platform::Links::notFollowed) override;
  std::optional<std::vector<std::string>> folderEntries(const std::string& path,
                                                        std::string& failure) override;
  std::string absolutePath(const std::string& path) override;
  bool claimReportFile(const std::string& path, bool& created, std::string& failure) override;
  bool writeReportFile(const std::string& path, const std::string& bytes,
                       std::string& failure) override;
  bool sameFile(const std::string& a, const std::string& b) override;
  bool removeReportFile(const std::string& path, std::string& failure) override;
  std::string resolvedPath(const std::string& path, std::string& failure) override;
  std::string kindInWords(const std::string& path, platform::Links links) override;
  std::unique_ptr<platform::InputFile> openRegularFile(const std::string& path,
                                                       platform::Links links,
                                                       std::string& failure) override;
  std::unique_ptr<platform::KeptFolder> claimKeptFolder(const std::string& path,
                                                        std::string& failure) override;
  bool canStart(const std::string& program) override;
  std::string whyCannotStart(const std::string& program) override;
  std::string startErrorText(int error) override;
  std::string ownExecutablePath() override;
  std::string makeWorkFolder(const std::string& prefix) override;
  std::uint64_t availableBytes(const std::string& folder) override;
  bool standardOutputIsTerminal() override;

 private:
  struct Node {
    bool folder = false;
    std::string bytes;
    unsigned mode = 0644;
  };
  // Each under the mutex held.
  const Node* find(const std::string& path) const;
  bool parentIsFolder(const std::string& path) const;
  void eraseUnder(const std::string& folder);
  bool put(const std::string& path, Node node, std::string& failure);

  mutable std::mutex mutex_;
  std::map<std::string, Node> nodes_;  // by absolute path, "/" the root
  int workFolders_ = 0;
};

}  // namespace testing_support
