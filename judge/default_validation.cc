/*
 * Compares an output with the judge's answer token by token and explains the first difference.
 * parseDefaultValidationFlags turns flag words into settings; validateByTokens hands such settings
 * to a Comparison, whose run() walks both texts with two forward-only positions, taking white
 * space first and then one token from each. The line counters advance with the white space passed,
 * so wrong() can name where the mismatch was met.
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
  if (token.empty()) return false;
  char* end = nullptr;
  const double parsed = std::strtod(token.c_str(), &end);
  // The whole token must be used up: 1.5x is no number, nor are inf and nan, while 1e3 is. value
  // stays untouched on failure.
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

class Comparison {
 public:
  Comparison(std::string_view answer, std::string_view output, const DefaultValidationFlags& flags)
      : answer_(answer), output_(output), flags_(flags) {}

  DefaultVerdict run() {
    const bool floats = flags_.absoluteTolerance >= 0 || flags_.relativeTolerance >= 0;
    for (int token = 0;; ++token) {
      while (a_ < answer_.size() && isSpace(answer_[a_])) {
        const char c = answer_[a_++];
        // Each blank of the answer must meet the same byte in the output, so a blank the output
        // still has after this loop is surplus.
        if (flags_.spaceChangeSensitive) {
          // The cast keeps a byte 0xFF at 255, apart from the -1 that marks the end.
          const int d = o_ < output_.size() ? static_cast<unsigned char>(output_[o_]) : -1;
          if (d != c)
            return wrong("a change of space: expected " + nameOf(c) + ", got " + nameOf(d));
          if (d == '\n') ++outputLine_;
          ++o_;
        }
        if (c == '\n') ++answerLine_;
      }
      while (o_ < output_.size() && isSpace(output_[o_])) {
        if (flags_.spaceChangeSensitive)
          return wrong("a change of space: " + nameOf(output_[o_]) + " where the answer has none");
        if (output_[o_++] == '\n') ++outputLine_;
      }
      // Tested after the blanks, so that trailing ones are compared or skipped before the end is
      // accepted.
      if (a_ == answer_.size()) break;
      const std::string judge = next(answer_, a_);
      if (o_ == output_.size()) {
        const std::string more = "the output ends while the answer goes on with " + quoted(judge);
        if (token > 0) return wrong(more);
        return wrong(more + (output_.empty() ? "; the output was empty"
                                             : "; the output held nothing but white space"));
      }
      const std::string team = next(output_, o_);
      double expected = 0, got = 0;
      // The judge's token picks the comparison: if it is a number the team's must be one too, and
      // 1.0 matches 1.00; otherwise both are compared as text.
      if (floats && isFloat(judge, expected)) {
        if (!isFloat(team, got)) return wrong("a number expected, got " + quoted(team));
        const double difference = std::fabs(expected - got);
        // Passing either tolerance is enough. With 100 expected and 101 given, the difference 1
        // fails an absolute 0.5 but passes a relative 0.02, since 0.02 * 100 = 2.
        if (!(difference <= flags_.absoluteTolerance) &&
            !(difference <= flags_.relativeTolerance * std::fabs(expected))) {
          char figures[64];
          std::snprintf(figures, sizeof figures, "%g", expected - got);
          return wrong("too far: expected " + quoted(judge) + ", got " + quoted(team) +
                       ", a difference of " + figures);
        }
      } else if (flags_.caseSensitive ? judge != team : !sameIgnoringCase(judge, team)) {
        return wrong("expected " + quoted(judge) + ", got " + quoted(team));
      }
    }
    std::size_t at = o_;
    while (at < output_.size() && isSpace(output_[at])) ++at;
    if (at < output_.size())
      return wrong("more output after the answer: " + quoted(next(output_, at)));
    return {true, ""};
  }

 private:
  // The token at a position, up to the next white space, as a C string
  // holds it: a NUL byte ends it, as it ends the validator's comparison.
  static std::string next(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && !isSpace(text[at])) ++at;
    std::string token(text.substr(start, at - start));
    // The position has already moved past the whole token, so what follows a NUL is dropped, not
    // read as the next token.
    return token.substr(0, token.find('\0'));
  }

  DefaultVerdict wrong(const std::string& why) const {
    return {false, "line " + std::to_string(outputLine_) + " of the output (line " +
                       std::to_string(answerLine_) + " of the answer): " + why};
  }

  std::string_view answer_, output_;
  // A reference, like the views above: the caller's texts and flags must outlive the object, which
  // validateByTokens ensures by running it within one expression.
  const DefaultValidationFlags& flags_;
  std::size_t a_ = 0, o_ = 0;
  int answerLine_ = 1, outputLine_ = 1;
};

}  // namespace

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
        // Flags read before the bad word stay set in the returned value, so only an empty error
        // tells that the whole list was taken.
        read.error = word + " needs a number after it";
        return read;
      }
      ++i;
      // float_tolerance passes both tests and so sets both. A later flag overrides:
      // float_tolerance 0.1 then float_absolute_tolerance 0.5 leaves absolute 0.5 and relative
      // 0.1.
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
  return Comparison(answer, output, flags).run();
}

}  // namespace judge
