/*
 * Turns the text of a problem.yaml into a ProblemConfig line by line, without building a tree.
 * Reader::read cuts the text into lines and hands them to readLine, which sorts them by
 * indentation: unindented ones go to readTopLevel, indented ones are judged by after_, the state
 * the last top-level key left behind. Limits, from a block or from {...}, meet in setLimit, which
 * goes through parseScalar and parseNumber. The first failure stops the reading, and read puts the
 * line number in front of its message. The .timelimit reader shares parseNumber; splitFlags stands
 * apart.
 */
#include "judge/problem_yaml.h"

#include <cctype>

#include "judge/limit_number.h"

namespace judge {
namespace {

struct Field {
  const char* key;
  double ProblemConfig::*number;
  double smallest;  // the unit the judge counts in: a millisecond, a byte of a MiB
};

// A key added here is both accepted by limitNeeded and stored by setLimit. time_limit has to stay
// out: its member is an optional<double>, which a double ProblemConfig::* cannot point to.
const Field LIMITS[] = {
    {"time_multiplier", &ProblemConfig::timeMultiplier, 1e-3},
    {"memory", &ProblemConfig::memoryMebibytes, BYTE},
    {"output", &ProblemConfig::outputMebibytes, BYTE},
    {"compilation_time", &ProblemConfig::compilationSeconds, MILLISECOND},
    {"validation_time", &ProblemConfig::validationSeconds, MILLISECOND},
    {"validation_memory", &ProblemConfig::validationMemoryMebibytes, BYTE},
    {"validation_output", &ProblemConfig::validationOutputMebibytes, BYTE},
};

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// What is left after a quoted scalar must be nothing or a comment.
bool onlyComment(std::string_view rest) {
  rest = trim(rest);
  return rest.empty() || rest.front() == '#';
}

// One scalar as YAML writes it on one line: plain, 'single' or "double"
// quoted, a comment after it. Null (empty, ~, null) gives nullopt with no
// error. Anchors, tags, aliases and block scalars are refused: what they
// mean is more than this reader knows.
std::optional<std::string> parseScalar(std::string_view raw, std::string& error) {
  // nullopt alone does not tell null from a failure, and text after a quoted value sets error
  // while a value is still returned, so callers have to test error before they use the result.
  raw = trim(raw);
  std::string value;
  if (!raw.empty() && raw.front() == '\'') {
    std::size_t i = 1;
    for (;; ++i) {
      if (i >= raw.size()) {
        error = "a quoted value that does not end on its line";
        return std::nullopt;
      }
      if (raw[i] == '\'') {
        // Two single quotes in a row stand for one: 'it''s' gives it's. The second is stepped over
        // so that it does not end the value.
        if (i + 1 < raw.size() && raw[i + 1] == '\'') {
          value += '\'';
          ++i;
          continue;
        }
        break;
      }
      value += raw[i];
    }
    if (!onlyComment(raw.substr(i + 1))) error = "something after a quoted value";
    return value;
  }
  if (!raw.empty() && raw.front() == '"') {
    std::size_t i = 1;
    for (;; ++i) {
      if (i >= raw.size()) {
        error = "a quoted value that does not end on its line";
        return std::nullopt;
      }
      if (raw[i] == '"') break;
      if (raw[i] != '\\') {
        value += raw[i];
        continue;
      }
      if (++i >= raw.size()) continue;  // reported as not ending above
      switch (raw[i]) {
        case '\\':
        case '"':
        case '/':
          value += raw[i];
          break;
        case 't':
          value += '\t';
          break;
        case 'n':
          value += '\n';
          break;
        case ' ':
          value += ' ';
          break;
        default:
          error = std::string("the escape \\") + raw[i] + " in a quoted value";
          return std::nullopt;
      }
    }
    if (!onlyComment(raw.substr(i + 1))) error = "something after a quoted value";
    return value;
  }
  if (!raw.empty() && std::string_view("&*!|>%@`[{").find(raw.front()) != std::string_view::npos) {
    error = "a value written as '" + std::string(raw) + "' (write it plainly, on one line)";
    return std::nullopt;
  }
  // A plain scalar ends where a comment starts: a # after a blank.
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // The blank before # matters: 256 # MiB gives 256, while a#b stays whole. A # at the very
    // start leaves raw empty, which counts as null below.
    if (raw[i] == '#' && (i == 0 || isBlank(raw[i - 1]))) {
      raw = trim(raw.substr(0, i));
      break;
    }
  }
  // Only plain text is compared here, as the quoted branches have returned by now: "null" in
  // quotes stays a string of four letters.
  if (raw.empty() || raw == "~" || raw == "null" || raw == "Null" || raw == "NULL")
    return std::nullopt;
  return std::string(raw);
}

// A decimal number, written in digits with an exponent at most (strtod alone
// would take hexadecimal, inf and nan too), and positive as a limit on the
// command line is.
bool parseNumber(const std::string& text, double smallest, double& value) {
  if (text.empty()) return false;
  std::size_t i = text[0] == '+' ? 1 : 0;
  // Digits are counted apart from dots so that a lone "." is refused.
  std::size_t digits = 0;
  for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.');
       ++i) {
    if (text[i] != '.') ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  // Anything left over, such as the s of 2s, fails the first test, so positiveNumber sees only
  // text of the form checked above.
  return i == text.size() && positiveNumber(text, value, smallest);
}

struct KeyValue {
  std::string key;
  std::string_view value;  // raw, after the colon
};

// "key: value" or "key:"; nullopt when the line is not a mapping entry.
std::optional<KeyValue> splitEntry(std::string_view line) {
  // A colon counts only before a blank or at the end of the line, and the first such colon wins:
  // a:b: c gives the key a:b and the raw value " c".
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ':' && (i + 1 == line.size() || isBlank(line[i + 1]))) {
      const std::string_view key = trim(line.substr(0, i));
      if (key.empty()) return std::nullopt;
      return KeyValue{std::string(key), line.substr(i + 1)};
    }
  }
  return std::nullopt;
}

bool isSequenceItem(std::string_view line) {
  return !line.empty() && line[0] == '-' && (line.size() == 1 || isBlank(line[1]));
}

// A state machine for one text: result_, after_ and the limits fields carry over from line to
// line, so each text needs a Reader of its own.
class Reader {
 public:
  ReadConfig read(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int number = 0;
    while (!text.empty() && result_.error.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!readLine(line)) {
        if (result_.error.empty()) result_.error = "cannot read it";
        result_.error = "line " + std::to_string(number) + ": " + result_.error;
      }
      if (ended_) break;
    }
    // After an error, config still holds what the lines before it set, so callers have to look at
    // error first.
    return result_;
  }

 private:
  // The state after the last top-level key.
  enum class After {
    start,        // no key yet
    skipped,      // a key this reader does not need: what is under it is skipped
    skippedList,  // the same, with no value on its line: a list may follow at its level
    needed,       // a key it needs, with its value on its line
    neededEmpty,  // a key it needs with nothing on its line
    limits,       // the limits mapping, written as a block
  };

  bool fail(const std::string& why) {
    result_.error = why;
    return false;
  }

  bool readLine(std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') ++indent;
    std::string_view rest = line.substr(indent);
    // Blank and comment lines leave after_ alone, so they may stand inside a block at any
    // indentation, tabs included.
    if (trim(rest).empty() || trim(rest).front() == '#') return true;
    if (rest.front() == '\t') return fail("a tab in the indentation");
    if (indent == 0) return readTopLevel(rest);
    switch (after_) {
      case After::start:
        return fail("an indented line before any key");
      case After::skipped:
      case After::skippedList:
        return true;
      // A value on the lines below would be lost if it were skipped, so a needed key fails here
      // even when its own line was empty.
      case After::needed:
      case After::neededEmpty:
        return fail(key_ + " goes on over more than one line; write it on one line");
      case After::limits:
        return readLimitsLine(indent, rest);
    }
    return true;
  }

  bool readTopLevel(std::string_view rest) {
    if (rest.substr(0, 3) == "---" && (rest.size() == 3 || isBlank(rest[3]))) {
      if (after_ != After::start || documentStarted_) return fail("more than one document");
      // Remembered apart from after_, which is still start after ---, so that a second --- before
      // the first key is refused too.
      documentStarted_ = true;
      return onlyComment(rest.substr(3)) || fail("something after ---");
    }
    if (rest == "...") {
      ended_ = true;
      return true;
    }
    if (isSequenceItem(rest)) {
      // YAML lets a list stand at the same indentation as its key, so after a skipped key with no
      // value its items arrive here unindented.
      if (after_ == After::skippedList) return true;
      if (after_ == After::neededEmpty || after_ == After::limits)
        return fail(key_ + ": a list where a value was expected");
      return fail("a list where a key was expected");
    }
    const std::optional<KeyValue> entry = splitEntry(rest);
    if (!entry) return fail("'key: value' expected");
    key_ = entry->key;
    std::string error;
    if (key_ == "limits") {
      const std::string_view value = trim(entry->value);
      after_ = After::limits;
      limitsIndent_ = 0;
      limitsChild_.clear();
      if (value.empty() || value.front() == '#') return true;
      // A mapping in braces or a null is complete on its line, so indented lines after it must be
      // refused, as they are after other needed keys.
      after_ = After::needed;
      if (value.front() == '{') return readFlowLimits(value);
      if (!parseScalar(value, error) && error.empty()) return true;  // limits: null
      return fail("limits: a mapping expected");
    }
    std::string* text = key_ == "type"              ? &result_.config.type
                        : key_ == "validation"      ? &result_.config.validation
                        : key_ == "validator_flags" ? &result_.config.validatorFlags
                                                    : nullptr;
    if (!text) {
      const std::string_view value = trim(entry->value);
      after_ = value.empty() || value.front() == '#' ? After::skippedList : After::skipped;
      return true;
    }
    const std::optional<std::string> value = parseScalar(entry->value, error);
    if (!error.empty()) return fail(key_ + ": " + error);
    after_ = value ? After::needed : After::neededEmpty;
    // A null flags string is no flags; a null type or validation is the default.
    if (value) *text = *value;
    if (!value && key_ == "validator_flags") text->clear();
    return true;
  }

  bool readLimitsLine(std::size_t indent, std::string_view rest) {
    // 0 can stand for not set yet, since a line without indentation goes to readTopLevel and never
    // gets here. The first child fixes the level: with children at 2, a line at 1 fails and one at
    // 4 belongs to the child above.
    if (limitsIndent_ == 0) limitsIndent_ = indent;
    if (indent < limitsIndent_) return fail("the indentation does not match the lines above");
    if (indent > limitsIndent_) {
      if (limitNeeded(limitsChild_)) {
        return fail("limits." + limitsChild_ + " goes on over more than one line");
      }
      return true;
    }
    if (isSequenceItem(rest)) return fail("limits: a mapping expected, not a list");
    const std::optional<KeyValue> entry = splitEntry(rest);
    if (!entry) return fail("limits: 'key: value' expected");
    limitsChild_ = entry->key;
    return setLimit(entry->key, entry->value);
  }

  static bool limitNeeded(const std::string& key) {
    if (key == "time_limit") return true;
    for (const Field& field : LIMITS) {
      if (key == field.key) return true;
    }
    return false;
  }

  // Both forms of limits end here. A needed key given twice keeps its last value, and a null is
  // refused rather than read as the default.
  bool setLimit(const std::string& key, std::string_view raw) {
    if (!limitNeeded(key)) return true;
    std::string error;
    const std::optional<std::string> value = parseScalar(raw, error);
    if (!error.empty()) return fail("limits." + key + ": " + error);
    if (!value) return fail("limits." + key + ": a number expected");
    double number = 0;
    if (key == "time_limit") {
      if (!parseNumber(*value, MILLISECOND, number))
        return fail("limits.time_limit: a positive number of seconds expected, not '" + *value +
                    "'");
      result_.config.timeLimit = number;
      return true;
    }
    for (const Field& field : LIMITS) {
      if (key != field.key) continue;
      if (!parseNumber(*value, field.smallest, number))
        return fail("limits." + key + ": a positive number expected, not '" + *value + "'");
      result_.config.*field.number = number;
    }
    return true;
  }

  // limits: {memory: 256, output: 8}, on one line.
  bool readFlowLimits(std::string_view value) {
    // For {memory: 256} close is 12, and the 11 characters between the braces become inner.
    const std::size_t close = value.find('}');
    if (close == std::string_view::npos || !onlyComment(value.substr(close + 1)))
      return fail("limits: write the mapping {...} on one line, or as a block");
    std::string_view inner = value.substr(1, close - 1);
    // The split at commas below knows nothing of quotes or nesting, so text that has either is
    // turned away before it.
    if (inner.find_first_of("{[\"'") != std::string_view::npos)
      return fail("limits: write the mapping as a block");
    while (!inner.empty()) {
      const std::size_t comma = inner.find(',');
      const std::string_view item = trim(inner.substr(0, comma));
      inner.remove_prefix(comma == std::string_view::npos ? inner.size() : comma + 1);
      // Lets a comma after the last item through, as in {memory: 256,}.
      if (item.empty()) continue;
      const std::optional<KeyValue> entry = splitEntry(item);
      if (!entry) return fail("limits: 'key: value' expected in {...}");
      if (!setLimit(entry->key, entry->value)) return false;
    }
    return true;
  }

  ReadConfig result_;
  After after_ = After::start;
  std::string key_;
  std::size_t limitsIndent_ = 0;
  std::string limitsChild_;
  bool documentStarted_ = false;
  bool ended_ = false;
};

}  // namespace

ReadConfig parseProblemYaml(std::string_view text) {
  return Reader().read(text);
}

std::optional<double> parseTimeLimitFile(std::string_view text) {
  // isBlank does not take line ends, which a file usually has after its number.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  double value = 0;
  // An empty file and a bad number both give nullopt. Only one number may stand in the file: the
  // blank inside "1 2" fails parseNumber.
  if (text.empty() || !parseNumber(std::string(text), MILLISECOND, value)) return std::nullopt;
  return value;
}

std::vector<std::string> splitFlags(const std::string& flags) {
  std::vector<std::string> words;
  std::string word;
  // The blank added at the end closes the last word, which would otherwise never be pushed. Quotes
  // have no meaning here: "a b" in quotes gives two words.
  for (const char c : flags + " ") {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

}  // namespace judge
