/*
 * Compares an output with an answer token by token and reports the first difference, with the line
 * reached in both. Each validateByTokens overload wraps its inputs in two Sources, which hide
 * whether bytes come from memory or a file, and hands them to one Comparison. That pulls bytes
 * from both in step, white space first and then a token, so neither text is held whole when files
 * are read. A read error looks like an early end while comparing, so run() asks both Sources about
 * failure afterwards. The flag parser stands apart and only fills the settings the comparison
 * consults.
 */
#include "judge/default_validation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace judge {
namespace {

// The C locale's white space, as the default validator's isspace sees it.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A whole token as a finite number, as sscanf's %lf reads it.
bool isFloat(const std::string& token, double& value) {
  // On failure value keeps what it had. An overflowing token such as 1e999 becomes infinity and is
  // refused, as are "inf" and "nan", so an answer holding one of these is compared as text.
  if (token.empty()) return false;
  char* end = nullptr;
  const double parsed = std::strtod(token.c_str(), &end);
  if (end == token.c_str() || *end != '\0' || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Takes what Source::peek returns, hence -1 for the end. A byte without a name of its own shows as
// its decimal code: 'A' gives "character 65".
std::string nameOf(int c) {
  switch (c) {
    case -1:
      return "the end of the output";
    case ' ':
      return "a space";
    case '\n':
      return "a line end";
    case '\t':
      return "a tab";
    case '\r':
      return "a CR";
    default:
      return "character " + std::to_string(c);
  }
}

// A token as a message shows it: quoted, and cut when long.
std::string quoted(const std::string& token) {
  constexpr std::size_t LONGEST = 60;
  return "\"" + (token.size() > LONGEST ? token.substr(0, LONGEST) + "..." : token) + "\"";
}

// Bytes read in order, one at a time, from a text in memory or a file.
class Source {
 public:
  // With file_ left null, fill() refuses at once, so the end of the text is the end of the source.
  explicit Source(std::string_view text) : text_(text) {}
  explicit Source(platform::InputFile& file) : file_(&file), buffer_(1 << 16) {}

  // The next byte without taking it; -1 at the end.
  int peek() {
    if (at_ == text_.size() && !fill()) return -1;
    // Through unsigned char a byte 0xFF becomes 255; as a signed char it would be -1 and pass for
    // the end.
    return static_cast<unsigned char>(text_[at_]);
  }
  int get() {
    const int c = peek();
    if (c >= 0) ++at_;
    return c;
  }
  // For a file this tells something only after a peek: until the first fill, total_ is 0 whatever
  // the file holds.
  bool empty() const { return total_ == 0 && text_.empty(); }
  bool failed() const { return failed_; }

 private:
  // Replaces the used-up buffer with the next piece, so it may run only when at_ has reached the
  // end of text_. A failure is remembered and the file is not read again.
  bool fill() {
    if (!file_ || failed_) return false;
    const std::ptrdiff_t got = file_->read(buffer_.data(), buffer_.size());
    if (got < 0) failed_ = true;
    if (got <= 0) return false;
    text_ = std::string_view(buffer_.data(), static_cast<std::size_t>(got));
    total_ += static_cast<std::size_t>(got);
    at_ = 0;
    return true;
  }

  // The piece being read. For a file it views buffer_, so its bytes last only until the next fill;
  // next() therefore copies a token out byte by byte.
  std::string_view text_;
  std::size_t at_ = 0;
  platform::InputFile* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t total_ = 0;
  bool failed_ = false;
};

char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

class Comparison {
 public:
  Comparison(Source& answer, Source& output, const DefaultValidationFlags& flags)
      : answer_(answer), output_(output), flags_(flags) {}

  DefaultVerdict run() {
    // The comparison must come first, since failures show up only while reading. Its verdict is
    // dropped when one did, because a source that failed seems merely to have ended.
    DefaultVerdict verdict = compare();
    if (answer_.failed() || output_.failed())
      return {false, "", answer_.failed() ? "cannot read the answer" : "cannot read the output"};
    return verdict;
  }

 private:
  DefaultVerdict compare() {
    // One tolerance of zero or more is enough to turn on numeric comparison.
    const bool floats = flags_.absoluteTolerance >= 0 || flags_.relativeTolerance >= 0;
    for (int token = 0;; ++token) {
      // The answer's white space goes first: when changes of space matter, each of its bytes must
      // meet the same byte in the output, so what the next loop still finds there is surplus.
      while (answer_.peek() >= 0 && isSpace(static_cast<char>(answer_.peek()))) {
        const char c = static_cast<char>(answer_.get());
        if (flags_.spaceChangeSensitive) {
          const int d = output_.peek();
          if (d != c)
            return wrong("a change of space: expected " + nameOf(c) + ", got " + nameOf(d));
          // Counted only after the byte has matched, so that a message names the line on which the
          // difference stands.
          if (d == '\n') ++outputLine_;
          output_.get();
        }
        if (c == '\n') ++answerLine_;
      }
      while (output_.peek() >= 0 && isSpace(static_cast<char>(output_.peek()))) {
        if (flags_.spaceChangeSensitive)
          return wrong("a change of space: " + nameOf(output_.peek()) +
                       " where the answer has none");
        if (output_.get() == '\n') ++outputLine_;
      }
      // Tested after the white space of both is taken, so a final line end in the answer does not
      // count as a missing token.
      if (answer_.peek() < 0) break;
      bool judgeCut = false, teamCut = false;
      const std::string judge = next(answer_, judgeCut);
      if (output_.peek() < 0) {
        const std::string more =
            "the output ends while the answer goes on with " + quoted(cString(judge));
        if (token > 0) return wrong(more);
        return wrong(more + (output_.empty() ? "; the output was empty"
                                             : "; the output held nothing but white space"));
      }
      const std::string team = next(output_, teamCut);
      double expected = 0, got = 0;
      // same() goes first: sameRest relies on the two heads agreeing, and it moves both sources
      // on.
      if (judgeCut || teamCut) {
        // Too long to be a number: the rest compared as text, as it comes.
        if (!same(cString(judge), cString(team)) || !sameRest(judgeCut, teamCut, judge, team))
          return wrong("expected " + quoted(cString(judge)) + ", got " + quoted(cString(team)));
      } else if (floats && isFloat(judge, expected)) {
        if (!isFloat(team, got)) return wrong("a number expected, got " + quoted(cString(team)));
        const double difference = std::fabs(expected - got);
        // Either tolerance suffices. With a relative tolerance of 0.01, 100 against 100.5 passes,
        // as 0.5 <= 1; with only an absolute 0.01 it fails. An unset tolerance of -1 gives a bound
        // no positive difference can meet.
        if (!(difference <= flags_.absoluteTolerance) &&
            !(difference <= flags_.relativeTolerance * std::fabs(expected))) {
          char figures[64];
          // The sign is kept: a positive figure means the output's number is too small.
          std::snprintf(figures, sizeof figures, "%g", expected - got);
          return wrong("too far: expected " + quoted(cString(judge)) + ", got " +
                       quoted(cString(team)) + ", a difference of " + figures);
        }
      } else if (!same(cString(judge), cString(team))) {
        return wrong("expected " + quoted(cString(judge)) + ", got " + quoted(cString(team)));
      }
    }
    while (output_.peek() >= 0 && isSpace(static_cast<char>(output_.peek()))) output_.get();
    if (output_.peek() >= 0) {
      bool cut = false;
      return wrong("more output after the answer: " + quoted(next(output_, cut)));
    }
    return {true, "", ""};
  }

  bool same(const std::string& a, const std::string& b) const {
    return flags_.caseSensitive ? a == b : sameIgnoringCase(a, b);
  }

  // The token at the front of a source, up to the next white space: at
  // most LONGEST_TOKEN bytes of it, cut set when more follows.
  static std::string next(Source& source, bool& cut) {
    std::string token;
    while (source.peek() >= 0 && !isSpace(static_cast<char>(source.peek()))) {
      // Looked at only once another byte of the token is waiting: a token of exactly 4096 bytes is
      // not cut, while one of 4097 is, its last byte left in the source. Callers pass cut as
      // false, since it is never cleared here.
      if (token.size() == LONGEST_TOKEN) {
        cut = true;
        break;
      }
      token += static_cast<char>(source.get());
    }
    return token;
  }

  // A token as a C string holds it: a NUL byte ends it, as it ends the
  // validator's comparison.
  static std::string cString(const std::string& token) { return token.substr(0, token.find('\0')); }

  // The rest of two long tokens whose first LONGEST_TOKEN bytes agree,
  // byte by byte; the rest after a NUL byte in the first part is ignored,
  // as the validator's C strings ignore it.
  bool sameRest(bool judgeCut, bool teamCut, const std::string& judge, const std::string& team) {
    const bool judgeEnded = judge.find('\0') != std::string::npos;
    const bool teamEnded = team.find('\0') != std::string::npos;
    if (judgeEnded && teamEnded) {
      skipToken(answer_);
      skipToken(output_);
      return true;
    }
    if (judgeEnded || teamEnded || judgeCut != teamCut) return false;
    for (;;) {
      // Peeked, not taken, so that the white space ending a token stays for compare(), which
      // counts lines and checks changes of space there.
      const int a = answer_.peek(), b = output_.peek();
      const bool aEnds = a < 0 || isSpace(static_cast<char>(a)) || a == 0;
      const bool bEnds = b < 0 || isSpace(static_cast<char>(b)) || b == 0;
      if (aEnds || bEnds) {
        if (aEnds != bEnds) return false;
        skipToken(answer_);
        skipToken(output_);
        return true;
      }
      const char x = static_cast<char>(answer_.get()), y = static_cast<char>(output_.get());
      if (flags_.caseSensitive ? x != y : lowered(x) != lowered(y)) return false;
    }
  }

  // Stops before the white space, again leaving it to compare().
  static void skipToken(Source& source) {
    while (source.peek() >= 0 && !isSpace(static_cast<char>(source.peek()))) source.get();
  }

  DefaultVerdict wrong(const std::string& why) const {
    return {false,
            "line " + std::to_string(outputLine_) + " of the output (line " +
                std::to_string(answerLine_) + " of the answer): " + why,
            ""};
  }

  Source& answer_;
  Source& output_;
  const DefaultValidationFlags& flags_;
  // Only compare() advances these, on line ends; tokens hold none.
  int answerLine_ = 1, outputLine_ = 1;
};

}  // namespace

// Stops at the first word it cannot use, with error set and the flags read so far kept. A flag
// given twice takes its later value.
ReadFlags parseDefaultValidationFlags(const std::vector<std::string>& words) {
  ReadFlags read;
  DefaultValidationFlags& flags = read.flags;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "case_sensitive") {
      flags.caseSensitive = true;
    } else if (word == "space_change_sensitive") {
      flags.spaceChangeSensitive = true;
    } else if (word == "float_tolerance" || word == "float_absolute_tolerance" ||
               word == "float_relative_tolerance") {
      double value = 0;
      if (i + 1 == words.size() || !isFloat(words[i + 1], value)) {
        read.error = word + " needs a number after it";
        return read;
      }
      ++i;
      // float_tolerance passes both tests and so sets both tolerances; the two longer names each
      // set one.
      if (word != "float_relative_tolerance") flags.absoluteTolerance = value;
      if (word != "float_absolute_tolerance") flags.relativeTolerance = value;
    } else {
      read.error = "the default validation takes no flag '" + word + "'";
      return read;
    }
  }
  return read;
}

DefaultVerdict validateByTokens(std::string_view answer, std::string_view output,
                                const DefaultValidationFlags& flags) {
  // The Comparison keeps references to these, so they have to be locals that outlive it.
  Source judge(answer), team(output);
  return Comparison(judge, team, flags).run();
}

DefaultVerdict validateByTokens(platform::InputFile& answer, platform::InputFile& output,
                                const DefaultValidationFlags& flags) {
  Source judge(answer), team(output);
  return Comparison(judge, team, flags).run();
}

}  // namespace judge
