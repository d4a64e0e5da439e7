// FileScanner: reads one of the three files of a test byte by byte, with one
// character of look-ahead, and turns reading problems into verdicts by the
// file's role: trouble in the contestant's output is the contestant's
// (usually a presentation error), trouble in the input or answer file is the
// checker's own failure and names the file.
//
// A file ends at its end or at its first Ctrl-Z (26), whichever comes first;
// current() is 26 exactly when the scanner is at its end. Bytes are read
// through a large buffer and skipChars() tests it in bulk, so trailing blanks
// of any length cost about as much as reading them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "checklib/char_set.h"
#include "checklib/short_string.h"
#include "checklib/verdict.h"
#include "platform/file_system.h"

namespace checklib {

enum ScannerRole : std::uint8_t {
  ROLE_INPUT = 0,   // the test's input file
  ROLE_OUTPUT = 1,  // the contestant's output
  ROLE_ANSWER = 2,  // the jury's answer file
};

inline constexpr unsigned char CTRL_Z = 26;

class FileScanner {
 public:
  static constexpr std::size_t BUFFER_SIZE = 128 * 1024;

  constexpr FileScanner() = default;
  FileScanner(const FileScanner&) = delete;
  FileScanner& operator=(const FileScanner&) = delete;
  ~FileScanner();

  // Opens the file for reading. A scanner of the contestant's output that
  // cannot open its file ends the run with a presentation error, or with a
  // failure naming the file when the checker itself was short of descriptors
  // or memory or met an I/O error; in the other roles the scanner starts at
  // its end and the first read reports it.
  void open(std::string_view name, ScannerRole role);
  // The same on the process's standard input, which name stands for in
  // messages. A standard input that was closed when the checker started is a
  // failure naming it, whatever the role: the contest system gave no file.
  void openStandardInput(std::string_view name, ScannerRole role);
  void close();

  // Returns current() and advances by one character.
  unsigned char take();
  bool atEnd() const { return current_ == CTRL_Z; }
  void markEnd() { current_ = CTRL_Z; }
  // Skips characters while not at the end and current() is in set.
  void skipChars(const CharSet& set);
  // Skips skipSet, then collects characters up to the end or a character of
  // stopSet; more than 255 of them is rejected as too long.
  ShortString readToken(const CharSet& skipSet, const CharSet& stopSet);
  // Skips blanks and tells whether the scanner is then at its end.
  bool atEndAfterBlanks();
  // Reports a reading problem by the scanner's role; never returns.
  [[noreturn]] void reject(VerdictCode code, std::string_view message) const;

  // The integer readers, in the syntax of parseInteger.
  std::int32_t readLongInteger();
  std::int16_t readInteger();

  const ShortString& name() const { return name_; }
  ScannerRole role() const { return role_; }
  unsigned char current() const { return current_; }
  bool opened() const { return opened_; }
  // The file being read, so that nothing is written over it; none when it
  // is not open or the system cannot tell. Asked of the open file each time:
  // only a report about to be written needs it, so a checker that writes
  // none never pays for it.
  std::optional<platform::FileIdentity> identity() const {
    return file_ ? file_->identity() : std::nullopt;
  }

 private:
  // A checker failure whose comment is message and the file's name in
  // parentheses, whatever the role.
  [[noreturn]] void failNamingFile(std::string_view message) const;
  // Takes over the opened file, or handles the failure to open it.
  void adopt(std::unique_ptr<platform::InputFile> file, platform::IoError error);
  // Makes the next unread byte available; false when the file has no more.
  bool fill();

  ShortString name_;
  ScannerRole role_ = ROLE_INPUT;
  unsigned char current_ = CTRL_Z;
  bool opened_ = false;
  std::unique_ptr<platform::InputFile> file_;
  // BUFFER_SIZE bytes, page-aligned (the kernel copies into an aligned
  // buffer markedly faster); made at the first open, freed with the scanner.
  unsigned char* buffer_ = nullptr;
  std::size_t position_ = 0;  // next unread byte in buffer_
  std::size_t length_ = 0;    // bytes in buffer_
};

// The three files of a test, opened by the start-up and closed by conclude().
extern FileScanner inputScanner;
extern FileScanner outputScanner;
extern FileScanner answerScanner;

// Closes the three, in the order input, output, answer.
void closeScanners();

}  // namespace checklib
