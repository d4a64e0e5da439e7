#include "checklib/file_scanner.h"

#include <new>

#include "checklib/char_scan.h"
#include "checklib/console.h"
#include "pcscreen/cp866.h"

namespace checklib {

using pcscreen::literals::operator""_cp866;

namespace {
constexpr std::align_val_t PAGE_ALIGNMENT{4096};
}  // namespace

FileScanner::~FileScanner() {
  close();
  if (buffer_) ::operator delete[](buffer_, PAGE_ALIGNMENT);
}

FileScanner inputScanner;
FileScanner outputScanner;
FileScanner answerScanner;

void FileScanner::open(std::string_view name, ScannerRole role) {
  close();
  name_ = name;
  role_ = role;
  platform::IoError error = platform::IoError::none;
  auto file = services().files.openForReading(name, error);
  adopt(std::move(file), error);
}

void FileScanner::openStandardInput(std::string_view name, ScannerRole role) {
  close();
  name_ = name;
  role_ = role;
  auto file = services().files.standardInput();
  if (!file) {
    markEnd();
    failNamingFile("Ошибка открытия файла"_cp866);
  }
  adopt(std::move(file), platform::IoError::none);
}

void FileScanner::adopt(std::unique_ptr<platform::InputFile> file, platform::IoError error) {
  position_ = length_ = 0;
  file_ = std::move(file);
  if (!file_) {
    markEnd();
    if (role_ != ROLE_OUTPUT) return;
    // The contestant's output was there when the checker could not open it
    // for want of descriptors or memory, or through an I/O error: the check
    // failed, not the contestant.
    if (error == platform::IoError::tooManyOpen || error == platform::IoError::outOfMemory ||
        error == platform::IoError::readFault) {
      failNamingFile("Ошибка открытия файла"_cp866);
    }
    reject(VERDICT_PE, "Отсутствует файл "_cp866 + name_);
  }
  opened_ = true;
  if (!buffer_) buffer_ = new (PAGE_ALIGNMENT) unsigned char[BUFFER_SIZE];
  current_ = ' ';
  take();
}

void FileScanner::close() {
  file_.reset();
  opened_ = false;
}

void closeScanners() {
  inputScanner.close();
  outputScanner.close();
  answerScanner.close();
}

bool FileScanner::fill() {
  if (position_ < length_) return true;
  if (!file_) return false;
  const std::ptrdiff_t count = file_->read(reinterpret_cast<char*>(buffer_), BUFFER_SIZE);
  if (count < 0) reject(VERDICT_FAIL, "Ошибка чтения файла"_cp866);
  position_ = 0;
  length_ = static_cast<std::size_t>(count);
  return count > 0;
}

unsigned char FileScanner::take() {
  if (atEnd()) reject(VERDICT_FAIL, "Чтение после конца файла"_cp866);
  const unsigned char kept = current_;
  // The first Ctrl-Z ends the file; it is left unread, and so is all after it.
  if (!fill() || buffer_[position_] == CTRL_Z) {
    markEnd();
  } else {
    current_ = buffer_[position_++];
  }
  return kept;
}

void FileScanner::skipChars(const CharSet& set) {
  // The short runs between tokens are taken one by one; only a long run pays
  // for preparing the bulk scan.
  for (int i = 0; i < 64; ++i) {
    if (atEnd() || !set.contains(current_)) return;
    take();
  }
  if (atEnd() || !set.contains(current_)) return;
  // A Ctrl-Z in the set must still end the file, so the bulk scan stops at it.
  CharSet skippable = set;
  skippable.remove(CTRL_Z);
  const SetScan scan(skippable);
  while (fill()) {
    const unsigned char* begin = buffer_ + position_;
    const unsigned char* end = buffer_ + length_;
    const unsigned char* stop = scan.findFirstNotIn(begin, end);
    position_ = static_cast<std::size_t>(stop - buffer_);
    if (stop != end) {
      if (*stop == CTRL_Z) {
        markEnd();
      } else {
        current_ = *stop;
        ++position_;
      }
      return;
    }
  }
  markEnd();
}

ShortString FileScanner::readToken(const CharSet& skipSet, const CharSet& stopSet) {
  skipChars(skipSet);
  ShortString token;
  while (!atEnd() && !stopSet.contains(current_)) {
    if (token.size() == ShortString::CAPACITY) {
      reject(VERDICT_PE, "Слишком длинная строка во входном файле"_cp866);
    }
    token += static_cast<char>(take());
  }
  return token;
}

bool FileScanner::atEndAfterBlanks() {
  skipChars(BLANKS);
  return atEnd();
}

void FileScanner::reject(VerdictCode code, std::string_view message) const {
  if (role_ == ROLE_OUTPUT) conclude(code, message);
  failNamingFile(message);
}

void FileScanner::failNamingFile(std::string_view message) const {
  conclude(VERDICT_FAIL, ShortString(message) + " (" + name_ + ")");
}

}  // namespace checklib
