/*
 * Turns a keeper's report into a fixed-size record and back, and puts a step into words. Encoder
 * and decoder each move a cursor through the bytes with put and get, so the order and widths of
 * their calls are the format: a change to one needs the same change in the other and in
 * KEEPER_REPORT_SIZE. Only the decoder checks values.
 */
#include "sandbox/keeper_report.h"

namespace sandbox {
namespace {

constexpr std::int32_t MAGIC = 0x4b425843;  // "CXBK": a keeper's record

// Lowest byte first, whatever the machine's byte order: 0x0102 in 4 bytes becomes 02 01 00 00. The
// cursor is left just past the field.
void put(unsigned char*& at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *at++ = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t get(const unsigned char*& at, int bytes) {
  std::uint64_t value = 0;
  // Widened before the shift, since the 8-byte fields shift by up to 56, too far for an int.
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{*at++} << (8 * i);
  return value;
}

}  // namespace

std::string_view boxStepName(BoxStep step) {
  switch (step) {
    case BoxStep::none:
      return "none";
    case BoxStep::waitForJudge:
      return "waiting for the judge";
    case BoxStep::ownKeyring:
      return "taking a keyring of the box's own";
    case BoxStep::becomeBoxUser:
      return "taking the box's user";
    case BoxStep::privateMounts:
      return "making the mounts private";
    case BoxStep::newRoot:
      return "making the box's root";
    case BoxStep::showPath:
      return "showing a path in the box";
    case BoxStep::systemFiles:
      return "making /dev, /proc and /tmp";
    case BoxStep::enterRoot:
      return "entering the box's root";
    case BoxStep::startSolution:
      return "starting the solution";
    case BoxStep::renewScratch:
      return "renewing the working folder, /tmp and /dev/shm";
    case BoxStep::placeFiles:
      return "placing the run's files in its working folder";
    case BoxStep::renewIpc:
      return "renewing the IPC namespace";
    // Named in place of a default, so that a compiler can warn of a step without words.
    case BoxStep::count:
      break;
  }
  return "an unknown step";
}

void encodeKeeperReport(const KeeperReport& report, unsigned char* bytes) {
  unsigned char* at = bytes;
  put(at, static_cast<std::uint32_t>(MAGIC), 4);
  put(at, static_cast<std::uint32_t>(report.kind), 4);
  put(at, static_cast<std::uint32_t>(report.waitStatus), 4);
  put(at, static_cast<std::uint32_t>(report.error), 4);
  put(at, static_cast<std::uint32_t>(report.step), 4);
  put(at, static_cast<std::uint64_t>(report.cpuMicroseconds), 8);
  put(at, static_cast<std::uint64_t>(report.maxResidentKibibytes), 8);
  put(at, static_cast<std::uint32_t>(report.takenFiles), 4);
  // An item of -1 travels as four ff bytes and is -1 again after the decoder's signed cast.
  put(at, static_cast<std::uint32_t>(report.item), 4);
}

std::optional<KeeperReport> decodeKeeperReport(std::string_view text) {
  // The gets below check no bounds; this exact size keeps them inside the text.
  if (text.size() != KEEPER_REPORT_SIZE) return std::nullopt;
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  if (static_cast<std::int32_t>(get(at, 4)) != MAGIC) return std::nullopt;
  KeeperReport report;
  const auto kind = static_cast<std::int32_t>(get(at, 4));
  // Relies on ready being the last kind.
  if (kind < 1 || kind > static_cast<std::int32_t>(KeeperReport::Kind::ready)) return std::nullopt;
  report.kind = static_cast<KeeperReport::Kind>(kind);
  report.waitStatus = static_cast<std::int32_t>(get(at, 4));
  report.error = static_cast<std::int32_t>(get(at, 4));
  const auto step = static_cast<std::int32_t>(get(at, 4));
  if (step < 0 || step >= static_cast<std::int32_t>(BoxStep::count)) return std::nullopt;
  report.step = static_cast<BoxStep>(step);
  report.cpuMicroseconds = static_cast<std::int64_t>(get(at, 8));
  report.maxResidentKibibytes = static_cast<std::int64_t>(get(at, 8));
  // A set top bit reads as negative here.
  if (report.cpuMicroseconds < 0 || report.maxResidentKibibytes < 0) return std::nullopt;
  report.takenFiles = static_cast<std::int32_t>(get(at, 4));
  report.item = static_cast<std::int32_t>(get(at, 4));
  if (report.item < -1) return std::nullopt;
  return report;
}

}  // namespace sandbox
