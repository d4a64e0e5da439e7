// Doubles of the platform services for in-process tests: files held in
// memory (with failures on demand), a standard error that records what it is
// sent, a speaker that records its tones and where in that stream they came,
// and a process exit that throws instead of ending the test.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/standard_streams.h"
#include "platform/system.h"

namespace testing_support {

class MemoryFileSystem final : public platform::FileSystem {
 public:
  std::map<std::string, std::string> files;
  // Names whose reads fail after this many bytes have been delivered.
  std::map<std::string, std::size_t> readFailsAfter;
  // Names whose opening for reading is refused with this error.
  std::map<std::string, platform::IoError> openFails;
  // Names whose writes fail once this many bytes have been accepted.
  std::map<std::string, std::size_t> writeFailsAfter;
  // Names whose creation is refused.
  std::map<std::string, platform::IoError> createFails;
  // Names whose close fails after all bytes were accepted.
  std::map<std::string, bool> closeFails;
  // How many bytes each read delivers at most, to exercise buffer edges.
  std::size_t chunk = static_cast<std::size_t>(-1);
  // Standard input was closed when the process started.
  bool standardInputClosed = false;

  std::unique_ptr<platform::InputFile> openForReading(std::string_view name,
                                                      platform::IoError& error) override;
  std::unique_ptr<platform::OutputFile> create(std::string_view name,
                                               platform::IoError& error) override;
  std::optional<platform::FileIdentity> identify(std::string_view name) override;
  // Standard input reads files[STANDARD_INPUT] (empty when absent); standard
  // output writes files[STANDARD_OUTPUT].
  static constexpr const char* STANDARD_INPUT = "<standard input>";
  static constexpr const char* STANDARD_OUTPUT = "<standard output>";
  std::unique_ptr<platform::InputFile> standardInput() override;
  std::unique_ptr<platform::OutputFile> standardOutput() override;
  // No file in memory stands in for a closed stream.
  bool isClosedStreamStandIn(const platform::InputFile&) override { return false; }
};

class RecordingErrorStream final : public platform::ErrorStream {
 public:
  explicit RecordingErrorStream(bool terminal) : terminal_(terminal) {}
  bool isTerminal() override { return terminal_; }
  bool isOpen() override { return true; }
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;

 private:
  bool terminal_;
};

class RecordingSpeaker final : public platform::Speaker {
 public:
  struct Tone {
    unsigned divisor;
    unsigned delayUnits;
    std::size_t streamBytesBefore;  // how much standard error held then
  };
  explicit RecordingSpeaker(const RecordingErrorStream& stream) : stream_(stream) {}
  void tone(unsigned divisor, unsigned delayUnits) override {
    tones.push_back({divisor, delayUnits, stream_.text.size()});
  }
  std::vector<Tone> tones;

 private:
  const RecordingErrorStream& stream_;
};

// Standard input from a string, delivered at most chunk bytes per read.
class StringInput final : public platform::StandardInput {
 public:
  StringInput(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::ptrdiff_t read(char* buffer, std::size_t capacity) override;
  bool isTerminal() override { return false; }
  platform::IoError error() const override { return platform::IoError::none; }
  int reads = 0;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

// An environment of the variables a test sets.
class MapEnvironment final : public platform::Environment {
 public:
  std::optional<std::string> variable(const std::string& name) const override {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, std::string> variables;
};

struct ProcessExited {
  int status;
};

class ThrowingProcessExit final : public platform::ProcessExit {
 public:
  [[noreturn]] void exit(int status) override { throw ProcessExited{status & 0xFF}; }
};

// All doubles together, as one System.
struct TestSystem {
  explicit TestSystem(bool terminal = false) : errorStream(terminal), speaker(errorStream) {}
  MemoryFileSystem files;
  RecordingErrorStream errorStream;
  RecordingSpeaker speaker;
  ThrowingProcessExit processExit;
  MapEnvironment environment;
  platform::System system{files, errorStream, speaker, processExit, environment};
};

}  // namespace testing_support
