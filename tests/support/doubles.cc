/*
 * Serves reads and writes from strings in memory, so that a test sets contents and failures in
 * maps beforehand and looks at the results afterwards. Opening for reading copies the bytes and
 * the limits out of the maps, so later changes do not reach a reader already open. A created file
 * appends straight into its map entry, so accepted bytes show there before close. Refusals are
 * looked up first, so a refused name leaves the stored files untouched.
 */
#include "tests/support/doubles.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace testing_support {
namespace {

// A file is known by its name.
platform::FileIdentity identityOfKey(const std::string& key) {
  // The identity depends on the name alone, so it survives a change of contents or a new creation.
  return {1, std::hash<std::string>{}(key)};
}

class MemoryInputFile final : public platform::InputFile {
 public:
  MemoryInputFile(std::string bytes, std::size_t failAfter, std::size_t chunk,
                  platform::FileIdentity identity)
      : bytes_(std::move(bytes)), failAfter_(failAfter), chunk_(chunk), identity_(identity) {}

  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    // Tested before the end of the bytes: a limit equal to the file's size turns the end of file
    // into a failure. With a limit of 5 and chunks of 3, a longer file gives 3 bytes, then 2, then
    // -1.
    if (at_ >= failAfter_) return -1;
    std::size_t n = std::min({capacity, chunk_, bytes_.size() - at_, failAfter_ - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  std::optional<platform::FileIdentity> identity() const override { return identity_; }

 private:
  std::string bytes_;
  std::size_t failAfter_;
  std::size_t chunk_;
  platform::FileIdentity identity_;
  std::size_t at_ = 0;
};

class MemoryOutputFile final : public platform::OutputFile {
 public:
  MemoryOutputFile(std::string& target, bool closeFails, std::size_t writeFailsAfter)
      : target_(target), closeFails_(closeFails), writeFailsAfter_(writeFailsAfter) {}
  bool write(std::string_view bytes) override {
    // The min keeps the unsigned subtraction from wrapping when the target is already past the
    // limit. With a limit of 10 and 8 bytes held, a write of 5 appends 2 and fails.
    const std::size_t room = writeFailsAfter_ - std::min(writeFailsAfter_, target_.size());
    target_.append(bytes.substr(0, room));
    if (bytes.size() <= room) return true;
    error_ = platform::IoError::noSpace;
    return false;
  }
  bool close() override {
    if (closeFails_) error_ = platform::IoError::noSpace;
    return !closeFails_;
  }
  platform::IoError error() const override { return error_; }

 private:
  // Refers to a value in the files map; std::map keeps it in place while other names are added,
  // but erasing the entry would leave this dangling.
  std::string& target_;
  bool closeFails_;
  std::size_t writeFailsAfter_;
  platform::IoError error_ = platform::IoError::none;
};

}  // namespace

std::unique_ptr<platform::InputFile> MemoryFileSystem::openForReading(std::string_view name,
                                                                      platform::IoError& error) {
  const std::string key(name);
  if (auto refusal = openFails.find(key); refusal != openFails.end()) {
    error = refusal->second;
    return nullptr;
  }
  auto file = files.find(key);
  error = file == files.end() ? platform::IoError::notFound : platform::IoError::none;
  if (file == files.end()) return nullptr;
  auto failure = readFailsAfter.find(file->first);
  const std::size_t failAfter =
      failure == readFailsAfter.end() ? static_cast<std::size_t>(-1) : failure->second;
  return std::make_unique<MemoryInputFile>(file->second, failAfter, chunk, identityOfKey(key));
}

std::unique_ptr<platform::OutputFile> MemoryFileSystem::create(std::string_view name,
                                                               platform::IoError& error) {
  const std::string key(name);
  if (auto refusal = createFails.find(key); refusal != createFails.end()) {
    error = refusal->second;
    return nullptr;
  }
  error = platform::IoError::none;
  // The lookup adds a missing name, and clearing empties an existing one, as creation on disk
  // does.
  std::string& target = files[key];
  target.clear();
  auto writeLimit = writeFailsAfter.find(key);
  return std::make_unique<MemoryOutputFile>(
      target, closeFails.count(key) > 0,
      writeLimit == writeFailsAfter.end() ? static_cast<std::size_t>(-1) : writeLimit->second);
}

std::optional<platform::FileIdentity> MemoryFileSystem::identify(std::string_view name) {
  const std::string key(name);
  if (files.count(key) == 0) return std::nullopt;
  return identityOfKey(key);
}

std::unique_ptr<platform::InputFile> MemoryFileSystem::standardInput() {
  if (standardInputClosed) return nullptr;
  return std::make_unique<MemoryInputFile>(files[STANDARD_INPUT], static_cast<std::size_t>(-1),
                                           chunk, identityOfKey(STANDARD_INPUT));
}

std::unique_ptr<platform::OutputFile> MemoryFileSystem::standardOutput() {
  platform::IoError ignored;
  // The interface has no place for an error, so a refusal shows only as a null pointer.
  return create(STANDARD_OUTPUT, ignored);
}

std::ptrdiff_t StringInput::read(char* buffer, std::size_t capacity) {
  ++reads;
  const std::size_t n = std::min({capacity, chunk_, bytes_.size() - at_});
  std::memcpy(buffer, bytes_.data() + at_, n);
  at_ += n;
  return static_cast<std::ptrdiff_t>(n);
}

}  // namespace testing_support
