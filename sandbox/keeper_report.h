// What a box's keeper tells the judge: one fixed-size record once the box is
// made (or which step of making it failed, and on which path), and for
// every run one once the solution has started and one at its end.
// The keeper is PID 1 of the box; it starts the solution, reaps every
// process of the box, and reports how the solution ended or why it never
// started. Pure: encoding and decoding only, so that the record is tested
// without processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox {

// The steps of making a box, in the order the keeper takes them; a failed
// one is reported by its number.
enum class BoxStep : std::int32_t {
  none,
  waitForJudge,   // the judge's go-ahead, after it mapped the box's user
  ownKeyring,     // a session keyring of the box's own, none of the judge's
  becomeBoxUser,  // the box's own user and group
  privateMounts,  // the box's mounts kept from the system's
  newRoot,        // the box's root, an empty tmpfs
  showPath,       // a folder or file of the system shown in the box
  systemFiles,    // /dev, /proc, /tmp of the box's own
  enterRoot,      // the box's root made its root
  startSolution,  // the solution's process
  renewScratch,   // a fresh working folder, /tmp and /dev/shm for the next run
  placeFiles,     // the run's files put into its working folder
  renewIpc,       // a fresh IPC namespace for the next run, where the last left objects
  count,
};

// The name of a step, for the judge's failure messages.
std::string_view boxStepName(BoxStep step);

struct KeeperReport {
  enum class Kind : std::int32_t {
    ended = 1,        // the solution ended: waitStatus is its status
    notStarted = 2,   // its exec failed: error is the errno
    setupFailed = 3,  // a step of making the box failed: step and error
    ready = 4,        // the box is made and waits for its first run
  } kind = Kind::ended;
  std::int32_t waitStatus = 0;
  std::int32_t error = 0;
  BoxStep step = BoxStep::none;
  // The run's CPU, of every process of the box that was waited for (the
  // keeper waits for all that reach it), and the solution's peak resident
  // size.
  std::int64_t cpuMicroseconds = 0;
  std::int64_t maxResidentKibibytes = 0;
  // With ended: bit i set when the run's taken file i was a regular file
  // and was copied out.
  std::int32_t takenFiles = 0;
  // With setupFailed: the path the step failed on, as an index the box
  // keeps a name for (sandbox/box_plan.h); -1 for none.
  std::int32_t item = -1;
};

inline constexpr std::size_t KEEPER_REPORT_SIZE = 44;

// The record's bytes: five 32-bit and two 64-bit fields, then two 32-bit
// fields, little-endian.
// encodeKeeperReport writes into exactly KEEPER_REPORT_SIZE bytes and
// allocates nothing, so that the keeper may call it.
void encodeKeeperReport(const KeeperReport& report, unsigned char* bytes);
// None when the bytes are not a whole, well-formed record.
std::optional<KeeperReport> decodeKeeperReport(std::string_view bytes);

}  // namespace sandbox
