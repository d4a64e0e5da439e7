// The machine as the judge reaches it: its work files, the reports it
// writes, the package's files, the folder it keeps runs in, the programs it
// looks up and this process's own facts. The judge's code takes it as a
// parameter, as a checker takes its System, so that the judge's library
// holds no system call and a test can judge with every file in memory. Each
// call does what the free function of the same name does (its header says
// how); the POSIX machine forwards to them.
//
// JudgeMachineWrapper forwards every call to another machine, so that a
// double overrides the one call it is about and leaves the rest real.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/kept_folder.h"
#include "platform/work_files.h"

namespace platform {

// Every call here is pure virtual, so a new one must also be forwarded in JudgeMachineWrapper;
// until then the wrapper, and any double that does not define the call itself, stays abstract and
// cannot be made.
class JudgeMachine {
 public:
  virtual ~JudgeMachine() = default;

  // The work files (platform/work_files.h).
  virtual PathKind pathKind(const std::string& path, Links links) = 0;
  virtual bool isExecutableFile(const std::string& path, Links links) = 0;
  virtual bool makeFolder(const std::string& path, std::string& failure) = 0;
  virtual bool emptyFolder(const std::string& path, std::string& failure) = 0;
  virtual bool removeTree(const std::string& path, std::string& failure) = 0;
  virtual bool isRegularFile(const std::string& path, std::string& failure) = 0;
  // Links are not followed unless the caller asks for it by naming the last argument, which means
  // giving copiedBytes too, if only as nullptr.
  virtual bool copyRegularFile(const std::string& from, const std::string& to, std::uint64_t limit,
                               std::string& failure, std::uint64_t* copiedBytes = nullptr,
                               Links links = Links::notFollowed) = 0;
  virtual bool copyTree(const std::string& from, const std::string& to, std::string& failure) = 0;
  virtual bool createFile(const std::string& path, const std::string& bytes, unsigned mode,
                          std::string& failure) = 0;
  virtual bool setFileMode(const std::string& path, unsigned mode, std::string& failure) = 0;
  // No value and an empty string are different results, so test the optional itself before looking
  // at the bytes.
  virtual std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                                     std::string& failure,
                                                     Links links = Links::notFollowed) = 0;
  // As with readRegularFile, an empty list is a value and differs from no value.
  virtual std::optional<std::vector<std::string>> folderEntries(const std::string& path,
                                                                std::string& failure) = 0;
  virtual std::string absolutePath(const std::string& path) = 0;

  // The report files (platform/report_file.h).
  virtual bool claimReportFile(const std::string& path, bool& created, std::string& failure) = 0;
  virtual bool writeReportFile(const std::string& path, const std::string& bytes,
                               std::string& failure) = 0;
  virtual bool sameFile(const std::string& a, const std::string& b) = 0;
  virtual bool removeReportFile(const std::string& path, std::string& failure) = 0;

  // The package's files (platform/package_files.h).
  virtual std::string resolvedPath(const std::string& path, std::string& failure) = 0;
  virtual std::string kindInWords(const std::string& path, Links links) = 0;
  // The caller owns the returned file. Trouble in opening comes back as words in failure, where
  // FileSystem::openForReading gives an IoError.
  virtual std::unique_ptr<InputFile> openRegularFile(const std::string& path, Links links,
                                                     std::string& failure) = 0;

  // The kept folder (platform/kept_folder.h).
  virtual std::unique_ptr<KeptFolder> claimKeptFolder(const std::string& path,
                                                      std::string& failure) = 0;

  // Programs and this process (platform/child_process.h).
  virtual bool canStart(const std::string& program) = 0;
  // The sense is the reverse of canStart: an empty string is the good answer here, and any text
  // means the program cannot be started.
  virtual std::string whyCannotStart(const std::string& program) = 0;
  // Meant for ChildOutcome::startError, which carries an errno only when the outcome is
  // notStarted.
  virtual std::string startErrorText(int error) = 0;
  virtual std::string ownExecutablePath() = 0;
  // There is no failure parameter: an empty string is the sign that no folder was made, so check
  // for it before joining a name to the result.
  virtual std::string makeWorkFolder(const std::string& prefix) = 0;
  // An unknown amount comes back as the largest 64-bit value, so a test such as "free < needed"
  // lets the work go on. Adding to the result would wrap round to a small number; subtract from it
  // or compare it instead.
  virtual std::uint64_t availableBytes(const std::string& folder) = 0;
  // Concerns standard output alone. With output sent to a pipe and errors still on a terminal,
  // this is false while ErrorStream::isTerminal may be true.
  virtual bool standardOutputIsTerminal() = 0;
};

// Each call goes straight to the target, never through another call of the wrapper. A double that
// overrides canStart alone therefore leaves whyCannotStart answering for the real machine;
// override both where they must agree.
class JudgeMachineWrapper : public JudgeMachine {
 public:
  // Only a reference is kept, so the target must outlive the wrapper.
  explicit JudgeMachineWrapper(JudgeMachine& target) : target_(target) {}
  // Lets a double, or the test holding it, reach the wrapped machine past any override. The
  // reference is not const even from a const wrapper, since constness does not carry through a
  // reference member.
  JudgeMachine& target() const { return target_; }

  PathKind pathKind(const std::string& path, Links links) override {
    return target_.pathKind(path, links);
  }
  bool isExecutableFile(const std::string& path, Links links) override {
    return target_.isExecutableFile(path, links);
  }
  bool makeFolder(const std::string& path, std::string& failure) override {
    return target_.makeFolder(path, failure);
  }
  bool emptyFolder(const std::string& path, std::string& failure) override {
    return target_.emptyFolder(path, failure);
  }
  bool removeTree(const std::string& path, std::string& failure) override {
    return target_.removeTree(path, failure);
  }
  bool isRegularFile(const std::string& path, std::string& failure) override {
    return target_.isRegularFile(path, failure);
  }
  // Default arguments are taken from the static type of the object, not from the override that
  // runs. They must stay equal to those in JudgeMachine, or the same call would mean different
  // things through the two types.
  bool copyRegularFile(const std::string& from, const std::string& to, std::uint64_t limit,
                       std::string& failure, std::uint64_t* copiedBytes = nullptr,
                       Links links = Links::notFollowed) override {
    // All six arguments are handed on, a null copiedBytes included, so the target's own defaults
    // play no part.
    return target_.copyRegularFile(from, to, limit, failure, copiedBytes, links);
  }
  bool copyTree(const std::string& from, const std::string& to, std::string& failure) override {
    return target_.copyTree(from, to, failure);
  }
  bool createFile(const std::string& path, const std::string& bytes, unsigned mode,
                  std::string& failure) override {
    return target_.createFile(path, bytes, mode, failure);
  }
  bool setFileMode(const std::string& path, unsigned mode, std::string& failure) override {
    return target_.setFileMode(path, mode, failure);
  }
  // The default for links repeats the one in JudgeMachine for the same reason as in
  // copyRegularFile.
  std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit,
                                             std::string& failure,
                                             Links links = Links::notFollowed) override {
    return target_.readRegularFile(path, limit, failure, links);
  }
  std::optional<std::vector<std::string>> folderEntries(const std::string& path,
                                                        std::string& failure) override {
    return target_.folderEntries(path, failure);
  }
  std::string absolutePath(const std::string& path) override { return target_.absolutePath(path); }
  bool claimReportFile(const std::string& path, bool& created, std::string& failure) override {
    // Both created and failure are the caller's own variables, passed on by reference, so the
    // target's results reach the caller without a copy back.
    return target_.claimReportFile(path, created, failure);
  }
  bool writeReportFile(const std::string& path, const std::string& bytes,
                       std::string& failure) override {
    return target_.writeReportFile(path, bytes, failure);
  }
  bool sameFile(const std::string& a, const std::string& b) override {
    return target_.sameFile(a, b);
  }
  bool removeReportFile(const std::string& path, std::string& failure) override {
    return target_.removeReportFile(path, failure);
  }
  std::string resolvedPath(const std::string& path, std::string& failure) override {
    return target_.resolvedPath(path, failure);
  }
  std::string kindInWords(const std::string& path, Links links) override {
    return target_.kindInWords(path, links);
  }
  std::unique_ptr<InputFile> openRegularFile(const std::string& path, Links links,
                                             std::string& failure) override {
    // Ownership passes through to the caller, and later reads go to the file itself, not by way of
    // this wrapper. A double that wants to disturb reading must return an InputFile of its own
    // from here.
    return target_.openRegularFile(path, links, failure);
  }
  std::unique_ptr<KeptFolder> claimKeptFolder(const std::string& path,
                                              std::string& failure) override {
    // The folder's makeFolder and copyIn belong to KeptFolder, so overriding this class's
    // makeFolder or copyRegularFile does not catch them; a double has to return its own
    // KeptFolder.
    return target_.claimKeptFolder(path, failure);
  }
  bool canStart(const std::string& program) override { return target_.canStart(program); }
  std::string whyCannotStart(const std::string& program) override {
    return target_.whyCannotStart(program);
  }
  std::string startErrorText(int error) override { return target_.startErrorText(error); }
  std::string ownExecutablePath() override { return target_.ownExecutablePath(); }
  std::string makeWorkFolder(const std::string& prefix) override {
    return target_.makeWorkFolder(prefix);
  }
  std::uint64_t availableBytes(const std::string& folder) override {
    return target_.availableBytes(folder);
  }
  bool standardOutputIsTerminal() override { return target_.standardOutputIsTerminal(); }

 private:
  // Being a reference, it is never null and cannot be pointed at another machine later. A copied
  // wrapper shares the same target.
  JudgeMachine& target_;
};

}  // namespace platform
