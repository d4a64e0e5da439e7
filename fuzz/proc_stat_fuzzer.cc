// libFuzzer target: the /proc files the judge reads of a process, a stat
// line and a children list; the bytes are each.
//
// A stat line read must give exactly its fields as proc(5) counts them from
// the name's last ')': the pid before the name, the state, the parent, the
// sum of the four CPU fields (never wrapped) and the resident pages (none
// below 0); what the name holds and fields past the 24th change nothing. A
// children list gives positive pids, each a word of the text, and the list
// written out again reads back the same.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "sandbox/proc_stat.h"

using fuzzing::require;
using sandbox::ProcessStat;

namespace {

template <typename Number>
bool whole(std::string_view text, Number& value) {
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && at == text.data() + text.size();
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(" \n", at);
    if (at == std::string_view::npos) return found;
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    found.push_back(text.substr(at, end - at));
    at = end;
  }
}

bool same(const std::optional<ProcessStat>& a, const std::optional<ProcessStat>& b) {
  if (!a || !b) return !a && !b;
  return a->pid == b->pid && a->parent == b->parent && a->state == b->state &&
         a->ticks == b->ticks && a->residentPages == b->residentPages;
}

void checkStat(std::string_view line) {
  const std::optional<ProcessStat> stat = sandbox::parseProcessStat(line);
  const std::size_t open = line.find('('), close = line.rfind(')');
  if (!stat) return;
  require(open != std::string_view::npos && close != std::string_view::npos && open <= close);

  // The fields after the name: fields[0] is field 3 of proc(5).
  const std::vector<std::string_view> fields = words(line.substr(close + 1));
  require(fields.size() >= 22);
  std::string_view pid = line.substr(0, open);
  while (!pid.empty() && pid.back() == ' ') pid.remove_suffix(1);
  int number = 0;
  require(whole(pid, number) && number == stat->pid);
  require(fields[0].size() == 1 && fields[0][0] == stat->state);
  require(whole(fields[1], number) && number == stat->parent);
  unsigned __int128 ticks = 0;
  for (int field = 14; field <= 17; ++field) {
    long long value = 0;
    require(whole(fields[field - 3], value) && value >= 0);
    ticks += static_cast<unsigned __int128>(value);
  }
  require(ticks == stat->ticks);
  long long pages = 0;
  require(whole(fields[21], pages) &&
          stat->residentPages == static_cast<std::uint64_t>(pages < 0 ? 0 : pages));

  // Another name, and more fields, change nothing.
  const std::string renamed =
      std::string(line.substr(0, open)) + "(a) (b" + std::string(line.substr(close));
  require(same(sandbox::parseProcessStat(renamed), stat));
  require(same(sandbox::parseProcessStat(std::string(line) + " 1 -2 x\n"), stat));
}

void checkChildren(std::string_view text) {
  const std::vector<int> children = sandbox::parseChildren(text);
  const std::vector<std::string_view> all = words(text);
  std::size_t at = 0;
  std::string written;
  for (const int pid : children) {
    require(pid > 0);
    // Each child is a word of the text, in order.
    int word = 0;
    while (at < all.size() && !(whole(all[at], word) && word == pid)) ++at;
    require(at < all.size());
    ++at;
    written += std::to_string(pid) + " ";
  }
  require(sandbox::parseChildren(written + "\n") == children);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkStat(text);
  checkChildren(text);
  return 0;
}
