/*
 * Judges a finished icpc or cms checker run and writes the result as a TestRow. A row begins as a
 * failed check carrying the solution's figures, and an early return leaves it so with a comment
 * saying why; only give() turns it into a verdict. The icpc path decides by exit status alone,
 * while the cms path passes the first lines of both streams through decoding, number, range and
 * character checks in turn. The label give() sets is then cut from the front of the checker's
 * words, so give() has to run before withoutLabel().
 */
#include "judge/checker_protocol.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "judge/verdict_presentation.h"
#include "text/utf8.h"

namespace judge {
namespace {

constexpr int ICPC_ACCEPTED = 42;
constexpr int ICPC_REJECTED = 43;

// The comment of a check that failed: the failure is the judge's, as the
// native checker's rows say it.
std::string failedCheck(const std::string& why) {
  return "judge failed: the check failed: " + why;
}

// Verdict and label are set together, so that the label a row shows cannot differ from its
// verdict.
void give(TestRow& row, Verdict verdict) {
  row.verdict = verdict;
  row.label = presentationOf(verdict).label;
}

// The row of a checked run: it exited, with its status.
TestRow checkedRow(const std::string& test, const platform::ChildOutcome& solution) {
  // Starting from checkFailed means a path that returns early needs to add only its comment. The
  // exit status stored is the solution's, not the checker's.
  TestRow row = rowWithFigures(test, solution, Verdict::checkFailed);
  row.exitStatus = solution.exitStatus;
  return row;
}

// Why a checker that did not exit of itself gave no verdict.
std::string notExited(const platform::ChildOutcome& checker) {
  using How = platform::ChildOutcome::How;
  // Callers ask only when the checker did not exit; an exited outcome would fall to the default
  // and be reported as over its limits.
  switch (checker.how) {
    case How::signalled:
      return "the checker was killed by " + signalName(checker.signal);
    case How::notStarted:
      return "the checker could not be started: " + platform::startErrorText(checker.startError);
    case How::runnerFailed:
    case How::interrupted:
      return "the checker could not be run: " + shownLines(checker.failure);
    default:
      return "the checker ran over its limits";
  }
}

// The first line of a text (its line end left out).
std::string_view firstLine(std::string_view text) {
  // With no line end, find gives npos and substr keeps the whole text. The CR of a CR LF stays and
  // is left for stripped() to take.
  return text.substr(0, text.find('\n'));
}

bool wholeUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    // C1 controls are whole UTF-8 too, for CMS's decoding.
    const std::size_t length = text::utf8CharacterAt(text, i);
    const bool c1 = text[i] == '\xc2' && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    // A length of 0 refuses the text unless the two bytes are a C1 control: C2 85 passes here and
    // is named later by refusedCharacter() as U+0085, while a lone C2 at the end is refused.
    if (length == 0 && !c1) return false;
    i += length == 0 ? 2 : length;
  }
  return true;
}

// The white space Python's str.strip() takes from both ends, of ASCII.
std::string_view stripped(std::string_view text) {
  auto space = [](char c) {
    // Bytes from 0x80 up match neither range whether char is signed or not, so no UTF-8 character
    // is cut apart.
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= '\x1c' && c <= '\x1f');
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// A score as Python's float() reads it: a decimal number with an optional
// sign, point and exponent, or inf, infinity and nan; none otherwise.
std::optional<double> pythonFloat(std::string_view text) {
  std::string digits;
  bool negative = false;
  // The sign is taken off by hand because from_chars accepts no leading plus.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::string lower;
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // These count as numbers here and are turned away by the caller's range check, so the row says
  // the score is out of range, not that it is no number.
  if (lower == "inf" || lower == "infinity") return negative ? -INFINITY : INFINITY;
  if (lower == "nan") return NAN;
  // Python takes one underscore between two digits.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto digit = [&](std::size_t at) {
      return at < text.size() && text[at] >= '0' && text[at] <= '9';
    };
    if (c == '_') {
      // "1_0" goes on as "10"; "_1", "1__0" and "1_.5" are refused.
      if (i == 0 || !digit(i - 1) || !digit(i + 1)) return std::nullopt;
      continue;
    }
    // This keeps out other letters, so forms from_chars knows by itself, such as "nan(x)", never
    // reach it. Signs and points pass wherever they stand, and the parse below judges their place.
    if (!(digit(i) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return std::nullopt;
    digits += c;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::general);
  // The parse must use up all the characters: "1.2.3" stops at the second point and "1-5" at the
  // minus. The test of digits[0] refuses a second sign, since "+-1" leaves "-1", which from_chars
  // would read.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      digits[0] == '+' || digits[0] == '-')
    return std::nullopt;
  return negative ? -value : value;
}

// The first character CMS refuses in a message (controls but the tab, and
// U+007F to U+00BF), as U+XXXX; empty when there is none.
std::string refusedCharacter(std::string_view message) {
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    // 0x100 lies outside the refused ranges. It stands for every byte not decoded here, including
    // continuation bytes, which would otherwise look like U+0080 to U+00BF.
    unsigned code = 0x100;
    if (byte < 0x80) {
      code = byte;
    } else if (byte == 0xC2 && i + 1 < message.size()) {
      // C2 is the lead byte of exactly U+0080 to U+00BF. For C2 A0, 2 shifted by 6 gives 0x80, and
      // with 0x20 that is U+00A0.
      code = ((byte & 0x1F) << 6) | (static_cast<unsigned char>(message[i + 1]) & 0x3F);
    }
    if ((code <= 0x08) || (code >= 0x0A && code <= 0x1F) || (code >= 0x7F && code <= 0xBF)) {
      char text[16];
      std::snprintf(text, sizeof text, "U+%04X", code);
      return text;
    }
  }
  return "";
}

std::string score(double value) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros: 0.5 shows as "0.5", a third as
  // "0.333333".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

std::optional<CheckerProtocol> checkerProtocolNamed(std::string_view name) {
  if (name == "native") return CheckerProtocol::native;
  if (name == "icpc") return CheckerProtocol::icpc;
  if (name == "cms") return CheckerProtocol::cms;
  return std::nullopt;
}

CheckerProtocol protocolOfKitChecker(std::string_view path, std::string_view prefix) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name. With prefix "kit-", both
  // "bin/kit-checker-cms" and "checker-cms" give cms.
  std::string_view name = path.substr(path.find_last_of('/') + 1);
  if (!prefix.empty() && name.starts_with(prefix)) name.remove_prefix(prefix.size());
  if (name == "checker-icpc") return CheckerProtocol::icpc;
  if (name == "checker-cms") return CheckerProtocol::cms;
  return CheckerProtocol::native;
}

std::string withoutLabel(const std::string& words, const std::string& label) {
  if (label.empty() || !words.starts_with(label)) return words;
  if (words.size() == label.size()) return "";
  // Only a label that ends at a space is cut: with "WA", "WA text" becomes "text" but "WAX" stays
  // whole.
  return words[label.size()] == ' ' ? words.substr(label.size() + 1) : words;
}

TestRow rowOfIcpcCheck(const std::string& test, const platform::ChildOutcome& solution,
                       const platform::ChildOutcome& checker, const std::string& judgeMessage,
                       const std::string& judgeError, const std::string& checkerShowed) {
  TestRow row = checkedRow(test, solution);
  using How = platform::ChildOutcome::How;
  if (checker.how != How::exited) {
    row.comment = failedCheck(notExited(checker));
    return row;
  }
  // Any other status, 0 included, is a failed check.
  if (checker.exitStatus == ICPC_ACCEPTED || checker.exitStatus == ICPC_REJECTED) {
    give(row, checker.exitStatus == ICPC_ACCEPTED ? Verdict::accepted : Verdict::wrongAnswer);
    row.comment = withoutLabel(shownLines(judgeMessage), row.label);
    return row;
  }
  row.comment = failedCheck("checker exit status " + std::to_string(checker.exitStatus) +
                            ", neither 42 nor 43");
  // judgeError comes first; the checker's standard error is used only when that is empty.
  const std::string shown = shownLines(judgeError.empty() ? checkerShowed : judgeError);
  if (!shown.empty()) row.comment += ": " + shown;
  return row;
}

TestRow rowOfCmsCheck(const std::string& test, const platform::ChildOutcome& solution,
                      const platform::ChildOutcome& checker, const std::string& standardOutput,
                      const std::string& standardError) {
  TestRow row = checkedRow(test, solution);
  using How = platform::ChildOutcome::How;
  if (checker.how != How::exited) {
    row.comment = failedCheck(notExited(checker));
    return row;
  }
  const std::string shownError = shownLines(standardError);
  if (checker.exitStatus != 0) {
    row.comment = failedCheck("checker exit status " + std::to_string(checker.exitStatus) +
                              (shownError.empty() ? "" : ": " + shownError));
    return row;
  }
  const std::string_view scoreLine = firstLine(standardOutput);
  const std::string_view messageLine = firstLine(standardError);
  if (!wholeUtf8(scoreLine) || !wholeUtf8(messageLine)) {
    // When both lines are bad, the row names standard output.
    row.comment = failedCheck(std::string("the checker's standard ") +
                              (wholeUtf8(scoreLine) ? "error" : "output") + " is not UTF-8");
    return row;
  }
  const std::optional<double> value = pythonFloat(stripped(scoreLine));
  if (!value) {
    row.comment = failedCheck("the checker's score is not a number: \"" +
                              shownLines(std::string(stripped(scoreLine))) + "\"");
    return row;
  }
  // Written as a negated range so that NaN, for which both comparisons are false, is refused as
  // well.
  if (!(*value >= 0 && *value <= 1)) {
    row.comment = failedCheck("the checker's score " + score(*value) + " is not from 0 to 1");
    return row;
  }
  std::string message(stripped(messageLine));
  // The message is already stripped, so a CR or tab at its ends does not count against it.
  if (const std::string refused = refusedCharacter(message); !refused.empty()) {
    row.comment = failedCheck("CMS refuses the checker's message, which holds " + refused);
    return row;
  }
  // The stock messages CMS shows in the contestant's language.
  if (message.starts_with("translate:")) {
    const std::string_view stock = stripped(std::string_view(message).substr(10));
    if (stock == "success") message = "Output is correct";
    if (stock == "partial") message = "Output is partially correct";
    if (stock == "wrong") message = "Output isn't correct";
  }
  // The comparisons are exact: 0.999 is partial credit, and "-0" passes the range check and equals
  // 0, a wrong answer.
  give(row, *value == 1   ? Verdict::accepted
            : *value == 0 ? Verdict::wrongAnswer
                          : Verdict::partialCredit);
  row.comment = withoutLabel(shownLines(message), row.label);
  if (row.verdict == Verdict::partialCredit) {
    // A partial score is shown even without words: "score 0.5", or "score 0.5: words" when there
    // are some.
    row.comment = "score " + score(*value) + (row.comment.empty() ? "" : ": " + row.comment);
  }
  return row;
}

}  // namespace judge
