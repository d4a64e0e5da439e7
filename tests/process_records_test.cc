// The pure records of running a program: /proc's stat lines and children
// lists as the judge parses them, and the keeper's report as it crosses the
// socket.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sandbox/keeper_report.h"
#include "sandbox/proc_stat.h"

using namespace sandbox;

namespace {

// The fields after the name: state, ppid, then 4 to 13 (pgrp ... majflt
// counts), 14-17 utime stime cutime cstime, 18-23, and 24 rss.
std::string statLine(const std::string& name, const std::string& tail) {
  return "42 (" + name + ") " + tail;
}
const std::string FIELDS = "S 7 42 42 0 -1 4194560 100 0 0 0 3 4 5 6 20 0 1 0 1234 5678 99";

TEST(ProcessStat, ParsesTheFieldsTheJudgeNeeds) {
  const struct {
    std::string line;
    std::optional<ProcessStat> expected;
  } cases[] = {
      {statLine("solution", FIELDS), ProcessStat{42, 7, 'S', 18, 99}},
      // A name may hold spaces and parentheses: fields count from the last ')'.
      {statLine("a) (b c", FIELDS), ProcessStat{42, 7, 'S', 18, 99}},
      {statLine("x", FIELDS + " 0 0 0\n"), ProcessStat{42, 7, 'S', 18, 99}},
      {statLine("z", "Z 1 42 42 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 9 0 0"),
       ProcessStat{42, 1, 'Z', 0, 0}},
      {statLine("short", "S 7 42 42"), std::nullopt},
      {statLine("bad", "S x 42 42 0 -1 4194560 100 0 0 0 3 4 5 6 20 0 1 0 1234 5678 99"),
       std::nullopt},
      {statLine("negative", "S 7 42 42 0 -1 4194560 100 0 0 0 3 4 -5 6 20 0 1 0 1234 5678 99"),
       std::nullopt},
      // Four CPU fields whose sum would wrap past 64 bits.
      {statLine("huge",
                "S 7 42 42 0 -1 4194560 100 0 0 0 9223372036854775807 "
                "9223372036854775807 2 0 20 0 1 0 1234 5678 99"),
       std::nullopt},
      {statLine("large",
                "S 7 42 42 0 -1 4194560 100 0 0 0 9223372036854775807 "
                "9223372036854775807 1 0 20 0 1 0 1234 5678 99"),
       ProcessStat{42, 7, 'S', 18446744073709551615ull, 99}},
      {"no name at all", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = parseProcessStat(c.line);
    ASSERT_EQ(c.expected.has_value(), parsed.has_value());
    if (!parsed) continue;
    EXPECT_EQ(c.expected->pid, parsed->pid);
    EXPECT_EQ(c.expected->parent, parsed->parent);
    EXPECT_EQ(c.expected->state, parsed->state);
    EXPECT_EQ(c.expected->ticks, parsed->ticks);
    EXPECT_EQ(c.expected->residentPages, parsed->residentPages);
  }
}

TEST(ProcessStat, ReadsAChildrenList) {
  EXPECT_EQ((std::vector<int>{12, 345, 6}), parseChildren("12 345 6 \n"));
  EXPECT_EQ(std::vector<int>{}, parseChildren(""));
  EXPECT_EQ((std::vector<int>{3}), parseChildren("x 3 -4 0"));
}

TEST(KeeperReport, CrossesTheSocketWhole) {
  KeeperReport report;
  report.kind = KeeperReport::Kind::notStarted;
  report.waitStatus = 0x7f00;
  report.error = 13;
  report.step = BoxStep::startSolution;
  report.cpuMicroseconds = 5'000'000'123;
  report.maxResidentKibibytes = 262144;
  report.takenFiles = 5;
  report.item = 7;
  unsigned char bytes[KEEPER_REPORT_SIZE];
  encodeKeeperReport(report, bytes);
  const std::string text(reinterpret_cast<const char*>(bytes), sizeof bytes);
  const auto decoded = decodeKeeperReport(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(report.kind, decoded->kind);
  EXPECT_EQ(report.waitStatus, decoded->waitStatus);
  EXPECT_EQ(report.error, decoded->error);
  EXPECT_EQ(report.step, decoded->step);
  EXPECT_EQ(report.cpuMicroseconds, decoded->cpuMicroseconds);
  EXPECT_EQ(report.maxResidentKibibytes, decoded->maxResidentKibibytes);
  EXPECT_EQ(report.takenFiles, decoded->takenFiles);
  EXPECT_EQ(report.item, decoded->item);

  // Anything but a whole record from a keeper is no record.
  EXPECT_FALSE(decodeKeeperReport(text.substr(0, text.size() - 1)));
  EXPECT_FALSE(decodeKeeperReport(text + "x"));
  std::string otherMagic = text;
  otherMagic[0] ^= 1;
  EXPECT_FALSE(decodeKeeperReport(otherMagic));
  std::string badKind = text;
  badKind[4] = 9;
  EXPECT_FALSE(decodeKeeperReport(badKind));
  std::string badStep = text;
  badStep[16] = static_cast<char>(BoxStep::count);
  EXPECT_FALSE(decodeKeeperReport(badStep));
  // The path of a failed step is an index, or -1 for none.
  for (const std::int32_t item : {-1, 0, 1 << 30}) {
    report.item = item;
    encodeKeeperReport(report, bytes);
    const auto read =
        decodeKeeperReport(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    ASSERT_TRUE(read.has_value()) << item;
    EXPECT_EQ(item, read->item);
  }
  report.item = -2;
  encodeKeeperReport(report, bytes);
  EXPECT_FALSE(decodeKeeperReport(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes)));
}

}  // namespace
