// libFuzzer target: the record a box's keeper sends the judge. The bytes
// are a record as it came off the socket, and the makings of one to send.
//
// A record read has its fields in range (a known kind and step, no negative
// CPU or memory, a path's index or -1) and is written back to the very bytes it was read from; any
// other length is no record. A record made of the bytes' fields, written,
// reads back as itself.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/require.h"
#include "sandbox/keeper_report.h"

using fuzzing::require;
using sandbox::BoxStep;
using sandbox::KEEPER_REPORT_SIZE;
using sandbox::KeeperReport;

namespace {

bool same(const KeeperReport& a, const KeeperReport& b) {
  return a.kind == b.kind && a.waitStatus == b.waitStatus && a.error == b.error &&
         a.step == b.step && a.cpuMicroseconds == b.cpuMicroseconds &&
         a.maxResidentKibibytes == b.maxResidentKibibytes && a.takenFiles == b.takenFiles &&
         a.item == b.item;
}

std::string encoded(const KeeperReport& report) {
  unsigned char bytes[KEEPER_REPORT_SIZE];
  encodeKeeperReport(report, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void checkRead(std::string_view bytes) {
  const std::optional<KeeperReport> report = sandbox::decodeKeeperReport(bytes);
  if (!report) return;
  require(bytes.size() == KEEPER_REPORT_SIZE);
  const auto kind = static_cast<std::int32_t>(report->kind);
  const auto step = static_cast<std::int32_t>(report->step);
  require(kind >= 1 && kind <= 4);
  require(step >= 0 && step < static_cast<std::int32_t>(BoxStep::count));
  require(sandbox::boxStepName(report->step) != "an unknown step");
  require(report->cpuMicroseconds >= 0 && report->maxResidentKibibytes >= 0);
  require(report->item >= -1);
  require(encoded(*report) == bytes);
}

// A record within range from the bytes, taken as its fields.
KeeperReport reportFrom(const std::uint8_t* data, std::size_t size) {
  unsigned char fields[40] = {};
  std::memcpy(fields, data, std::min(size, sizeof fields));
  auto field = [&](int at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{fields[at + i]} << (8 * i);
    return value;
  };
  KeeperReport report;
  report.kind = static_cast<KeeperReport::Kind>(1 + field(0, 4) % 4);
  report.waitStatus = static_cast<std::int32_t>(field(4, 4));
  report.error = static_cast<std::int32_t>(field(8, 4));
  report.step = static_cast<BoxStep>(field(12, 4) % static_cast<std::uint64_t>(BoxStep::count));
  report.cpuMicroseconds = static_cast<std::int64_t>(field(16, 8) >> 1);
  report.maxResidentKibibytes = static_cast<std::int64_t>(field(24, 8) >> 1);
  report.takenFiles = static_cast<std::int32_t>(field(32, 4));
  // An index of a path, or -1 for none.
  report.item = static_cast<std::int32_t>(field(36, 4) & 0x7fffffff) - 1;
  return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkRead(bytes);
  // The first record's worth of bytes, and a record followed by the rest.
  if (size > KEEPER_REPORT_SIZE) {
    checkRead(bytes.substr(0, KEEPER_REPORT_SIZE));
    require(!sandbox::decodeKeeperReport(bytes));
  }
  const KeeperReport report = reportFrom(data, size);
  const std::string written = encoded(report);
  const std::optional<KeeperReport> read = sandbox::decodeKeeperReport(written);
  require(read && same(*read, report));
  for (std::size_t cut = 0; cut < KEEPER_REPORT_SIZE; ++cut)
    require(!sandbox::decodeKeeperReport(std::string_view(written).substr(0, cut)));
  require(!sandbox::decodeKeeperReport(written + std::string(bytes.substr(0, 1))) || size == 0);
  return 0;
}
