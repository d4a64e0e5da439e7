/*
 * Builds the row of a test from how the solution and its checker ended, and prints rows as
 * terminal text, summary lines or JSON. rowOfSolution comes first: a row from it settles the test,
 * while nothing means that the solution exited with 0 and rowOfCheck is to make the row from the
 * checker's outcome and result file. A test that the judge itself failed on has the verdict
 * checkFailed, which the summary functions count and name apart from the verdicts on the solution.
 * What the solution and the checker wrote is made one line before it enters a comment. The
 * functions keep no changing state between calls.
 */
#include "judge/report.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "judge/json_text.h"
#include "judge/verdict_presentation.h"
#include "pcscreen/cp866.h"
#include "text/utf8.h"

namespace judge {

// The table has Linux's usual numbers. One that is not in it is shown bare, as "signal 12".
std::string signalName(int signal) {
  static const std::map<int, const char*> names = {
      {1, "SIGHUP"},   {2, "SIGINT"},   {3, "SIGQUIT"},  {4, "SIGILL"},   {6, "SIGABRT"},
      {7, "SIGBUS"},   {8, "SIGFPE"},   {9, "SIGKILL"},  {11, "SIGSEGV"}, {13, "SIGPIPE"},
      {14, "SIGALRM"}, {15, "SIGTERM"}, {24, "SIGXCPU"}, {25, "SIGXFSZ"}, {31, "SIGSYS"}};
  const auto name = names.find(signal);
  return "signal " + std::to_string(signal) +
         (name == names.end() ? std::string() : std::string(" (") + name->second + ")");
}

namespace {

// %g drops trailing zeros, so a limit of 2.0 reads "2 s" and one of 0.5 reads "0.5 s".
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", value);
  return text;
}

// CP866 text from a result file, made one printable line: every byte shown by
// its glyph, so nothing in it can act on the terminal.
std::string oneLine(const std::string& cp866) {
  std::string line;
  // Line ends are blanked and trailing blanks trimmed on the CP866 bytes, before the conversion
  // makes glyphs of them.
  for (char c : cp866) line += (c == '\r' || c == '\n') ? ' ' : c;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return pcscreen::cp866ToUtf8(line);
}

// What a checker showed (UTF-8) made one line, its control bytes blanked.
std::string oneUtf8Line(const std::string& utf8) {
  std::string line;
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are kept as they are, so that characters of several bytes stay whole.
    line += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The comment of a check that failed: the failure is the judge's, as any
// other of its steps that fails.
std::string failedCheck(const std::string& why) {
  return "judge failed: the check failed: " + why;
}

// Sets the verdict and its label together, so that a row whose verdict changes does not keep the
// label of the old one.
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
      // The third line end stops the loop before a blank is added for it: four lines a, b, c and d
      // give "a b c".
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
    // A length of 0 means that no character can be taken here. Only one byte is then passed over,
    // so a good character right after a broken byte is still found.
    const std::size_t length = text::utf8CharacterAt(text, i);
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
  // With -1 the text has no added line breaks or indentation, and false leaves characters beyond
  // ASCII unescaped. The replace handler puts U+FFFD for broken UTF-8, where the default one would
  // throw.
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The isolation and its notes are not copied from the outcome either: a row keeps their defaults
// until the caller sets them, and isolationLine reads them.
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
  // The row starts as a run-time error, which is right for a non-zero exit status and for a
  // signal; the limit cases below change it through give.
  TestRow row = rowWithFigures(test, solution, Verdict::runtimeError);
  const std::string killed = solution.killed ? ", killed" : "";
  const std::string shown = shownLines(solutionShowed);
  using How = platform::ChildOutcome::How;
  switch (solution.how) {
    case How::exited:
      row.exitStatus = solution.exitStatus;
      // The row made so far is dropped here, and rowOfCheck builds its own from the same outcome.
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
      // The shift by 20 divides by 1048576 and rounds down, so 268435456 bytes read "256 MiB".
      row.comment = "memory over " + std::to_string(limits.memoryBytes >> 20) + " MiB" + killed;
      return row;
    case How::outputLimit:
      give(row, Verdict::outputLimit);
      row.comment = "output over " + std::to_string(limits.outputBytes >> 20) + " MiB";
      return row;
    case How::notStarted:
      // From here on the failure is the judge's, so a new row is made and the figures gathered
      // above are left out.
      return rowOfJudgeFailure(test, "the solution could not be started: " +
                                         platform::startErrorText(solution.startError));
    case How::runnerFailed:
    case How::interrupted:
      return rowOfJudgeFailure(test, solution.failure.empty() ? "interrupted" : solution.failure);
  }
  // Each case above returns, so only a value of how that is not listed gets here.
  return row;
}

// The times stay at 0, so slowestLine does not choose this row over one with CPU time.
TestRow rowOfJudgeFailure(const std::string& test, const std::string& failure) {
  TestRow row;
  row.test = test;
  give(row, Verdict::checkFailed);
  row.comment = "judge failed: " + shownLines(failure);
  return row;
}

std::string roomShortage(const std::string& folder, std::uint64_t freeBytes,
                         std::uint64_t outputBytes) {
  // Room for exactly the output limit is enough.
  if (freeBytes >= outputBytes) return "";
  return "only " + std::to_string(freeBytes >> 20) + " MiB free in " + folder +
         ", less than the output limit";
}

TestRow rowOfCheck(const std::string& test, const platform::ChildOutcome& solution,
                   const platform::ChildOutcome& checker,
                   const std::optional<std::string>& resultFile, const std::string& checkerShowed) {
  // The row starts as a failed check, so each early return below leaves it the judge's failure.
  // Only a result file that parses and has a real verdict changes that, at the end. The solution's
  // figures are kept in either case.
  TestRow row = rowWithFigures(test, solution, Verdict::checkFailed);
  row.exitStatus = solution.exitStatus;
  const std::string shown = oneUtf8Line(checkerShowed);
  using How = platform::ChildOutcome::How;
  // The checker's end is looked at before its exit status, which means something only when it
  // exited.
  if (checker.how != How::exited) {
    row.comment = failedCheck(
        "the checker " +
        std::string(checker.how == How::signalled ? signalName(checker.signal)
                    : checker.how == How::notStarted
                        ? "could not be started: " + platform::startErrorText(checker.startError)
                    : checker.how == How::runnerFailed
                        ? "could not be run: " + shownLines(checker.failure)
                        : "ran over its limits"));
    return row;
  }
  // A non-zero exit status decides alone: the result file is not read, even when there is one.
  if (checker.exitStatus != 0) {
    row.comment = failedCheck("checker exit status " + std::to_string(checker.exitStatus) +
                              (shown.empty() ? "" : ": " + shown));
    return row;
  }
  if (!resultFile) {
    row.comment = failedCheck("the checker wrote no result file");
    return row;
  }
  // Parsing takes the raw CP866 bytes; oneLine is only for showing them.
  const auto result = checklib::parseResultFile(*resultFile);
  if (!result) {
    row.comment = failedCheck("the result file does not parse: " + oneLine(*resultFile));
    return row;
  }
  // Set before the verdict is known, because the failure branch below quotes this comment after
  // its own reason.
  row.comment = oneLine(result->comment);
  using checklib::VerdictKind;
  const VerdictKind kind = checklib::kindOfVerdict(result->number);
  if (kind == VerdictKind::failure) {
    // A failed check never writes a result file; one that says so is broken.
    row.comment = failedCheck("result number " + std::to_string(result->number) +
                              " is not a verdict: " + row.comment);
    return row;
  }
  // Failure has returned already, so what is neither accepted, wrong answer nor presentation error
  // is a partial credit.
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
  // The fixed widths keep the columns in line from row to row. The memory is divided as a double
  // to keep its fraction: 1572864 bytes read "1.5 MiB".
  std::snprintf(figures, sizeof figures, " %7.3f s %7.1f MiB", row.cpuSeconds,
                static_cast<double>(row.peakMemoryBytes) / (1024.0 * 1024.0));
  std::string label = row.label;
  // The larger of the two sizes makes resize pad only, never cut. The padding comes before the
  // colour is added, since the bytes of the colour codes would otherwise count as width.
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

std::string unjudgedTests(const std::vector<TestRow>& rows) {
  constexpr std::size_t NAMED = 10;
  std::string names;
  std::size_t unjudged = 0;
  for (const TestRow& row : rows) {
    if (row.verdict != Verdict::checkFailed) continue;
    // The count goes on after the names stop, so that the remainder can be told: 12 unjudged tests
    // give ten names and " and 2 more".
    if (++unjudged <= NAMED) names += (unjudged > 1 ? ", " : "") + row.test;
  }
  if (unjudged > NAMED) names += " and " + std::to_string(unjudged - NAMED) + " more";
  return names;
}

std::string unjudgedError(const std::vector<TestRow>& rows) {
  const auto unjudged = std::count_if(rows.begin(), rows.end(), [](const TestRow& row) {
    return row.verdict == Verdict::checkFailed;
  });
  if (unjudged == 0) return "";
  // The number of rows, not the text of the names, chooses between "its row" and "their rows".
  return "could not judge " + unjudgedTests(rows) +
         (unjudged == 1 ? ": its row says why" : ": their rows say why");
}

std::string formatSummary(const std::vector<TestRow>& rows, bool colour) {
  std::map<std::string, int> counts;
  std::vector<std::string> order;
  int accepted = 0, unjudged = 0;
  for (const TestRow& row : rows) {
    // Labels such as PC50 and PC70 differ by their credit and would each get a count of their own;
    // they are counted together as PC.
    const std::string kind = row.label.starts_with("PC") ? "PC" : row.label;
    // The count is 0 only when a kind is first met, so order lists the kinds as they appear in the
    // rows, where the map would sort them by name.
    if (counts[kind]++ == 0) order.push_back(kind);
    if (row.verdict == Verdict::accepted) ++accepted;
    if (row.verdict == Verdict::checkFailed) ++unjudged;
  }
  std::string line = std::to_string(rows.size()) + (rows.size() == 1 ? " test: " : " tests: ");
  for (std::size_t i = 0; i < order.size(); ++i) {
    line += (i ? ", " : "") + std::to_string(counts[order[i]]) + " " + order[i];
  }
  const auto shown = [&](const std::string& text, Verdict verdict) {
    return colour ? presentationOf(verdict).terminalColour + text + TERMINAL_DEFAULT_COLOUR : text;
  };
  const bool allAccepted = accepted == static_cast<int>(rows.size());
  // A test the judge could not judge is no verdict on the solution: the
  // solution is not accepted only by the verdicts of the others.
  const bool rejected = accepted + unjudged < static_cast<int>(rows.size());
  line += " - ";
  if (unjudged == 0) {
    line += allAccepted ? shown("all accepted", Verdict::accepted)
                        : shown("NOT accepted", Verdict::wrongAnswer);
  } else {
    const std::string failed = "the judge failed on " + unjudgedTests(rows);
    // Of 5 tests with 3 accepted and 1 unjudged, 3 + 1 is less than 5, so another verdict rejects
    // the solution and both parts are shown. With 4 accepted and 1 unjudged nothing rejects it,
    // and the line says "NOT judged".
    line += rejected ? shown("NOT accepted", Verdict::wrongAnswer) + ", " +
                           shown("and " + failed, Verdict::checkFailed)
                     : shown("NOT judged: " + failed, Verdict::checkFailed);
  }
  return line + "\n";
}

std::string slowestLine(const std::vector<TestRow>& rows) {
  const TestRow* slowest = nullptr;
  for (const TestRow& row : rows) {
    // The strict comparison keeps the earlier of two rows with equal times.
    if (!slowest || row.cpuSeconds > slowest->cpuSeconds) slowest = &row;
  }
  // A slowest time of 0 means that no row has a CPU time worth telling.
  if (!slowest || slowest->cpuSeconds <= 0) return "";
  char figures[96];
  std::snprintf(figures, sizeof figures, ", %.3f s CPU, %.3f s wall", slowest->cpuSeconds,
                slowest->wallSeconds);
  return "slowest: " + slowest->test + figures;
}

std::string shownComment(const TestRow& row) {
  std::string shown = row.comment;
  auto add = [&](const std::string& part) {
    // The separator goes only between parts that are there, so a row without a comment of its own
    // does not start with "; ".
    if (!part.empty()) shown += (shown.empty() ? "" : "; ") + part;
  };
  if (row.difference) {
    // Tokens that agree matter where the checker rejected the output.
    const bool checked = row.verdict == Verdict::wrongAnswer ||
                         row.verdict == Verdict::presentationError ||
                         row.verdict == Verdict::partialCredit;
    add(describeDifference(*row.difference, checked));
  }
  // A run-time error's comment tells its standard error already.
  if (row.verdict != Verdict::runtimeError && !row.solutionError.empty())
    add("stderr: " + row.solutionError);
  return shown;
}

namespace {

const char* isolationName(platform::ChildOutcome::Isolation isolation) {
  switch (isolation) {
    case platform::ChildOutcome::Isolation::boxAndCgroup:
      return "box and cgroup";
    case platform::ChildOutcome::Isolation::box:
      return "box, limits sampled";
    case platform::ChildOutcome::Isolation::cgroup:
      return "cgroup, no box";
    case platform::ChildOutcome::Isolation::none:
      break;
  }
  return "none";
}

}  // namespace

std::string isolationLine(const std::vector<TestRow>& rows) {
  const TestRow* weakest = nullptr;
  for (const TestRow& row : rows) {
    // One weak run is enough to take the claim from all of them, so the weakest row speaks for the
    // whole. It is found by comparing enumerators, so the order in which Isolation declares them
    // matters here.
    if (!weakest || row.isolation < weakest->isolation) weakest = &row;
  }
  // Without rows there is nothing to claim.
  if (!weakest) return "";
  switch (weakest->isolation) {
    case platform::ChildOutcome::Isolation::boxAndCgroup:
      return "isolated: every run in a box of its own, its limits kept by a cgroup";
    case platform::ChildOutcome::Isolation::box:
      return "isolated, but limits sampled from /proc (" + weakest->isolationNote +
             "): CPU of processes the kernel reaps and memory no process maps can escape them";
    case platform::ChildOutcome::Isolation::cgroup:
    case platform::ChildOutcome::Isolation::none:
      break;
  }
  // The reasons come from the weakest row alone; notes of other rows are not shown.
  std::string missing =
      weakest->isolationNote.empty() ? "no box: --no-box" : weakest->isolationNote;
  const std::string exposed = "the solution ran with your rights and could reach your files";
  if (weakest->isolation == platform::ChildOutcome::Isolation::cgroup) {
    return "NOT ISOLATED (" + missing + "): " + exposed + "; a cgroup kept its limits";
  }
  // The missing cgroup is told even without a note, and the reason follows only when there is one.
  missing += "; no cgroup" + (weakest->cgroupNote.empty() ? "" : ": " + weakest->cgroupNote);
  return "NOT ISOLATED (" + missing + "): " + exposed +
         ", and its limits were sampled from /proc: CPU of processes the kernel reaps and memory "
         "no process maps can escape them";
}

std::string formatJson(const std::vector<TestRow>& rows) {
  return jsonText(
      [&] {
        Json json = Json::array();
        for (const TestRow& row : rows) {
          // A value that is not there becomes null and its key stays, so the objects all have the
          // same keys.
          auto optional = [](const auto& value) { return value ? Json(*value) : Json(); };
          const std::optional<OutputDifference>& difference = row.difference;
          // A token of 0 stands for no differing token: the words and the position are then null,
          // while output_bytes is still written.
          const bool differs = difference && difference->token > 0;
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
              // The first tokens that differ and the output's bytes there,
              // each null when there is none.
              {"output_word", differs ? optional(difference->outputWord) : Json()},
              {"answer_word", differs ? optional(difference->answerWord) : Json()},
              {"differs_at_token", differs ? Json(difference->token) : Json()},
              {"output_bytes", difference ? Json(difference->outputBytes) : Json()},
              {"stderr", row.solutionError.empty() ? Json() : Json(row.solutionError)}};
          json.push_back(entry);
        }
        return json;
      },
      1);
}

std::optional<std::string> firstWord(const std::string& text) {
  constexpr std::size_t LIMIT = 24;
  // Only these four bytes part words. Another control byte, such as a form feed, stays in the word
  // and is shown as '?'.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t i = 0;
  while (i < text.size() && space(text[i])) ++i;
  // Empty text and text of white space alone both end here.
  if (i == text.size()) return std::nullopt;
  std::string word;
  while (i < text.size() && !space(text[i])) {
    // Checked only when another byte of the word follows, so a word of exactly 24 bytes comes back
    // whole and one of 25 gets "..." after its first 24.
    if (word.size() >= LIMIT) return word + "...";
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      word += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
      ++i;
      continue;
    }
    // A C1 control is no character to utf8CharacterAt: each of its bytes
    // becomes a '?' as broken UTF-8 does.
    const std::size_t length = text::utf8CharacterAt(text, i);
    if (length == 0) {
      word += '?';
      ++i;
      continue;
    }
    // A character is taken whole or not at all: after 23 bytes one of 2 bytes would make 25, so
    // the word ends at 23 and "..." follows.
    if (word.size() + length > LIMIT) return word + "...";
    word.append(text, i, length);
    i += length;
  }
  return word;
}

}  // namespace judge
