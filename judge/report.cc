#include "judge/report.h"

#include <cstdio>
#include <map>

#include "judge/json_text.h"
#include "judge/verdict_presentation.h"
#include "pcscreen/cp866.h"
#include "pcscreen/utf8.h"

namespace judge {
namespace {

std::string signalName(int signal) {
  static const std::map<int, const char*> names = {
      {1, "SIGHUP"},   {2, "SIGINT"},   {3, "SIGQUIT"},  {4, "SIGILL"},   {6, "SIGABRT"},
      {7, "SIGBUS"},   {8, "SIGFPE"},   {9, "SIGKILL"},  {11, "SIGSEGV"}, {13, "SIGPIPE"},
      {14, "SIGALRM"}, {15, "SIGTERM"}, {24, "SIGXCPU"}, {25, "SIGXFSZ"}, {31, "SIGSYS"}};
  const auto name = names.find(signal);
  return "signal " + std::to_string(signal) +
         (name == names.end() ? std::string() : std::string(" (") + name->second + ")");
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", value);
  return text;
}

// CP866 text from a result file, made one printable line: every byte shown by
// its glyph, so nothing in it can act on the terminal.
std::string oneLine(const std::string& cp866) {
  std::string line;
  for (char c : cp866) line += (c == '\r' || c == '\n') ? ' ' : c;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return pcscreen::cp866ToUtf8(line);
}

// What a checker showed (UTF-8) made one line, its control bytes blanked.
std::string oneUtf8Line(const std::string& utf8) {
  std::string line;
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

void give(TestRow& row, Verdict verdict) {
  row.verdict = verdict;
  row.label = presentationOf(verdict).label;
}

}  // namespace

// Control bytes become blanks, and C1 controls and broken UTF-8 '?', so
// that nothing of another program's text can act on the terminal.
std::string shownLines(const std::string& text) {
  constexpr int LINES = 3;
  constexpr std::size_t LIMIT = 160;
  std::string line;
  int lines = 0;
  for (std::size_t i = 0; i < text.size() && line.size() < LIMIT;) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      if (++lines == LINES) break;
      line += ' ';
      ++i;
      continue;
    }
    if (byte < 0x80) {
      line += byte < 0x20 || byte == 0x7F ? ' ' : static_cast<char>(byte);
      ++i;
      continue;
    }
    const std::size_t length = pcscreen::utf8CharacterAt(text, i);
    if (length == 0) {
      line += '?';
      ++i;
      continue;
    }
    line.append(text, i, length);
    i += length;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string jsonQuoted(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

TestRow rowWithFigures(const std::string& test, const platform::ChildOutcome& solution,
                       Verdict verdict) {
  TestRow row;
  row.test = test;
  row.verdict = verdict;
  row.label = presentationOf(verdict).label;
  row.cpuSeconds = solution.cpuSeconds;
  row.wallSeconds = solution.wallSeconds;
  row.peakMemoryBytes = solution.peakMemoryBytes;
  return row;
}

std::optional<TestRow> rowOfSolution(const std::string& test,
                                     const platform::ChildOutcome& solution,
                                     const platform::ChildLimits& limits,
                                     const std::string& solutionShowed) {
  TestRow row = rowWithFigures(test, solution, Verdict::runtimeError);
  const std::string killed = solution.killed ? ", killed" : "";
  const std::string shown = shownLines(solutionShowed);
  using How = platform::ChildOutcome::How;
  switch (solution.how) {
    case How::exited:
      row.exitStatus = solution.exitStatus;
      if (solution.exitStatus == 0) return std::nullopt;
      row.comment = "exit status " + std::to_string(solution.exitStatus);
      if (!shown.empty()) row.comment += ": " + shown;
      return row;
    case How::signalled:
      row.signal = solution.signal;
      row.comment = signalName(solution.signal);
      if (!shown.empty()) row.comment += ": " + shown;
      return row;
    case How::cpuLimit:
      give(row, Verdict::timeLimit);
      row.comment = "CPU time over " + seconds(limits.cpuSeconds) + killed;
      return row;
    case How::wallLimit:
      give(row, Verdict::timeLimit);
      row.comment = "wall-clock time over " + seconds(limits.wallSeconds) + killed;
      return row;
    case How::memoryLimit:
      give(row, Verdict::memoryLimit);
      row.comment = "memory over " + std::to_string(limits.memoryBytes >> 20) + " MiB" + killed;
      return row;
    case How::outputLimit:
      give(row, Verdict::outputLimit);
      row.comment = "output over " + std::to_string(limits.outputBytes >> 20) + " MiB";
      return row;
    case How::notStarted:
      return rowOfJudgeFailure(test, "the solution could not be started: " +
                                         platform::startErrorText(solution.startError));
    case How::runnerFailed:
    case How::interrupted:
      return rowOfJudgeFailure(test, solution.failure.empty() ? "interrupted" : solution.failure);
  }
  return row;
}

TestRow rowOfJudgeFailure(const std::string& test, const std::string& failure) {
  TestRow row;
  row.test = test;
  give(row, Verdict::checkFailed);
  row.comment = "judge failed: " + shownLines(failure);
  return row;
}

std::string roomShortage(const std::string& folder, std::uint64_t freeBytes,
                         std::uint64_t outputBytes) {
  if (freeBytes >= outputBytes) return "";
  return "only " + std::to_string(freeBytes >> 20) + " MiB free in " + folder +
         ", less than the output limit";
}

TestRow rowOfCheck(const std::string& test, const platform::ChildOutcome& solution,
                   const platform::ChildOutcome& checker,
                   const std::optional<std::string>& resultFile, const std::string& checkerShowed) {
  TestRow row = rowWithFigures(test, solution, Verdict::checkFailed);
  row.exitStatus = solution.exitStatus;
  const std::string shown = oneUtf8Line(checkerShowed);
  using How = platform::ChildOutcome::How;
  if (checker.how != How::exited) {
    row.comment =
        "check failed: the checker " +
        std::string(checker.how == How::signalled ? signalName(checker.signal)
                    : checker.how == How::notStarted
                        ? "could not be started: " + platform::startErrorText(checker.startError)
                    : checker.how == How::runnerFailed
                        ? "could not be run: " + shownLines(checker.failure)
                        : "ran over its limits");
    return row;
  }
  if (checker.exitStatus != 0) {
    row.comment = "check failed: checker exit status " + std::to_string(checker.exitStatus) +
                  (shown.empty() ? "" : ": " + shown);
    return row;
  }
  if (!resultFile) {
    row.comment = "check failed: the checker wrote no result file";
    return row;
  }
  const auto result = checklib::parseResultFile(*resultFile);
  if (!result) {
    row.comment = "check failed: the result file does not parse: " + oneLine(*resultFile);
    return row;
  }
  row.comment = oneLine(result->comment);
  using checklib::VerdictKind;
  const VerdictKind kind = checklib::kindOfVerdict(result->number);
  if (kind == VerdictKind::failure) {
    // A failed check never writes a result file; one that says so is broken.
    row.comment = "check failed: result number " + std::to_string(result->number) +
                  " is not a verdict: " + row.comment;
    return row;
  }
  give(row, kind == VerdictKind::accepted            ? Verdict::accepted
            : kind == VerdictKind::wrongAnswer       ? Verdict::wrongAnswer
            : kind == VerdictKind::presentationError ? Verdict::presentationError
                                                     : Verdict::partialCredit);
  // A partial credit's label tells its k.
  row.label = checklib::verdictLabel(result->number);
  return row;
}

std::string formatHeader() {
  return "test   verdict     time      memory  comment\n";
}

std::string formatRow(const TestRow& row, bool colour) {
  char figures[64];
  std::snprintf(figures, sizeof figures, " %7.3f s %7.1f MiB", row.cpuSeconds,
                static_cast<double>(row.peakMemoryBytes) / (1024.0 * 1024.0));
  std::string label = row.label;
  label.resize(std::max<std::size_t>(label.size(), 7), ' ');
  std::string name = row.test;
  name.resize(std::max<std::size_t>(name.size(), 6), ' ');
  std::string line = name + " ";
  line +=
      colour ? presentationOf(row.verdict).terminalColour + label + TERMINAL_DEFAULT_COLOUR : label;
  line += figures;
  if (const std::string comment = shownComment(row); !comment.empty()) line += "  " + comment;
  return line + "\n";
}

std::string formatSummary(const std::vector<TestRow>& rows, bool colour) {
  std::map<std::string, int> counts;
  std::vector<std::string> order;
  int accepted = 0;
  for (const TestRow& row : rows) {
    const std::string kind = row.label.starts_with("PC") ? "PC" : row.label;
    if (counts[kind]++ == 0) order.push_back(kind);
    if (row.verdict == Verdict::accepted) ++accepted;
  }
  std::string line = std::to_string(rows.size()) + (rows.size() == 1 ? " test: " : " tests: ");
  for (std::size_t i = 0; i < order.size(); ++i) {
    line += (i ? ", " : "") + std::to_string(counts[order[i]]) + " " + order[i];
  }
  const bool allAccepted = accepted == static_cast<int>(rows.size());
  const std::string verdict = allAccepted ? "all accepted" : "NOT accepted";
  if (colour) {
    const Verdict shown = allAccepted ? Verdict::accepted : Verdict::wrongAnswer;
    line += " - " + std::string(presentationOf(shown).terminalColour) + verdict +
            TERMINAL_DEFAULT_COLOUR;
  } else {
    line += " - " + verdict;
  }
  return line + "\n";
}

std::string slowestLine(const std::vector<TestRow>& rows) {
  const TestRow* slowest = nullptr;
  for (const TestRow& row : rows) {
    if (!slowest || row.cpuSeconds > slowest->cpuSeconds) slowest = &row;
  }
  if (!slowest || slowest->cpuSeconds <= 0) return "";
  char figures[96];
  std::snprintf(figures, sizeof figures, ", %.3f s CPU, %.3f s wall", slowest->cpuSeconds,
                slowest->wallSeconds);
  return "slowest: " + slowest->test + figures;
}

std::string shownComment(const TestRow& row) {
  if (!row.outputWord && !row.answerWord) return row.comment;
  std::string words =
      "output " + row.outputWord.value_or("empty") + ", answer " + row.answerWord.value_or("empty");
  return row.comment.empty() ? words : row.comment + "; " + words;
}

namespace {

const char* isolationName(platform::ChildOutcome::Isolation isolation) {
  switch (isolation) {
    case platform::ChildOutcome::Isolation::boxAndCgroup:
      return "box and cgroup";
    case platform::ChildOutcome::Isolation::box:
      return "box, limits sampled";
    case platform::ChildOutcome::Isolation::none:
      break;
  }
  return "none";
}

}  // namespace

std::string isolationLine(const std::vector<TestRow>& rows) {
  const TestRow* weakest = nullptr;
  for (const TestRow& row : rows) {
    if (!weakest || row.isolation < weakest->isolation) weakest = &row;
  }
  if (!weakest) return "";
  switch (weakest->isolation) {
    case platform::ChildOutcome::Isolation::boxAndCgroup:
      return "isolated: every run in a box of its own, its limits kept by a cgroup";
    case platform::ChildOutcome::Isolation::box:
      return "isolated, but limits sampled from /proc (" + weakest->isolationNote +
             "): CPU of processes the kernel reaps and memory no process maps can escape them";
    case platform::ChildOutcome::Isolation::none:
      break;
  }
  return "NOT ISOLATED (" + weakest->isolationNote +
         "): the solution ran with your rights and could reach your files";
}

std::string formatJson(const std::vector<TestRow>& rows) {
  return jsonText(
      [&] {
        Json json = Json::array();
        for (const TestRow& row : rows) {
          auto optional = [](const auto& value) { return value ? Json(*value) : Json(); };
          const Json entry = {
              {"test", row.test},
              {"verdict", row.label},
              {"cpu_seconds", rounded(row.cpuSeconds, 3)},
              {"wall_seconds", rounded(row.wallSeconds, 3)},
              {"peak_mib", rounded(static_cast<double>(row.peakMemoryBytes) / (1 << 20), 1)},
              {"comment", row.comment},
              {"exit_status", optional(row.exitStatus)},
              {"signal", optional(row.signal)},
              {"isolation", isolationName(row.isolation)},
              {"class", presentationOf(row.verdict).cssClass},
              {"output_word", optional(row.outputWord)},
              {"answer_word", optional(row.answerWord)}};
          json.push_back(entry);
        }
        return json;
      },
      1);
}

std::optional<std::string> firstWord(const std::string& text) {
  constexpr std::size_t LIMIT = 24;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = 0;
  while (i < text.size() && space(text[i])) ++i;
  if (i == text.size()) return std::nullopt;
  std::string word;
  while (i < text.size() && !space(text[i])) {
    if (word.size() >= LIMIT) return word + "...";
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      word += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
      ++i;
      continue;
    }
    // A C1 control is no character to utf8CharacterAt: each of its bytes
    // becomes a '?' as broken UTF-8 does.
    const std::size_t length = pcscreen::utf8CharacterAt(text, i);
    if (length == 0) {
      word += '?';
      ++i;
      continue;
    }
    if (word.size() + length > LIMIT) return word + "...";
    word.append(text, i, length);
    i += length;
  }
  return word;
}

}  // namespace judge
