/*
 * Turns the text of problem.yaml into a ProblemConfig or an error message, and parses the time
 * limit file and flag strings. A Reader serves one document and gathers values and the first error
 * in a single result. The format version is settled before the other keys, because it decides
 * which of them are allowed and which defaults hold. A method that returns false has recorded an
 * error, and its callers stop there, so the config may be half filled when the error is set.
 */
#include "judge/problem_yaml.h"

#include <cctype>
#include <set>

#include "judge/limit_number.h"
#include "judge/shown_name.h"
#include "judge/yaml_load.h"

namespace judge {
namespace {

// A numeric key under limits and, as a pointer to member, the config field it fills.
struct Field {
  const char* key;
  double ProblemConfig::*number;
  double smallest;  // the unit the judge counts in: a millisecond, a byte of a MiB
};

// These keys are read alike in all formats; those tied to a format are handled by name in
// readLimits.
const Field LIMITS[] = {
    {"memory", &ProblemConfig::memoryMebibytes, BYTE},
    {"output", &ProblemConfig::outputMebibytes, BYTE},
    {"compilation_time", &ProblemConfig::compilationSeconds, MILLISECOND},
    {"validation_time", &ProblemConfig::validationSeconds, MILLISECOND},
    {"validation_memory", &ProblemConfig::validationMemoryMebibytes, BYTE},
    {"validation_output", &ProblemConfig::validationOutputMebibytes, BYTE},
};

// A decimal number, written in digits with an exponent at most (strtod alone
// would take hexadecimal, inf and nan too), and positive as a limit on the
// command line is.
bool parseNumber(const std::string& text, double smallest, double& value) {
  // Checks the shape before any conversion: 2.5e1 passes, 0x10 stops at the x, -3 has no digit
  // counted before the scan stops, and 1e lacks its exponent.
  if (text.empty()) return false;
  std::size_t i = text[0] == '+' ? 1 : 0;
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
  return i == text.size() && positiveNumber(text, value, smallest);
}

// What a value written in the package is, as a message quotes it: cut, and
// safe at a terminal.
std::string quoted(const std::string& text) {
  // The cut comes before shownName, so the bound is on the text as written: 70 characters give the
  // first 60 and three dots.
  constexpr std::size_t LONGEST = 60;
  return "'" + shownName(text.size() > LONGEST ? text.substr(0, LONGEST) + "..." : text) + "'";
}

class Reader {
 public:
  ReadConfig read(std::string_view text) {
    YAML::Node document;
    if (!loadYamlDocument(text, document, result_.error)) return result_;
    // yaml-cpp reports misuse of a node by throwing; caught here, it reaches the caller as a
    // message in the result.
    try {
      readDocument(document);
    } catch (const YAML::Exception& exception) {
      result_.error = lineOf(document) + exception.msg;
    } catch (const std::exception& exception) {
      result_.error = exception.what();
    }
    return result_;
  }

 private:
  // Keeps the first error if more follow, and returns false so that a caller can record and leave
  // in one statement.
  bool fail(const YAML::Node& node, const std::string& why) {
    if (result_.error.empty()) result_.error = lineOf(node) + why;
    return false;
  }

  // A string value: a scalar, null being none (with no error).
  bool scalarOf(const YAML::Node& node, const std::string& key, std::optional<std::string>& value) {
    if (node.IsNull()) {
      value.reset();
      return true;
    }
    if (!node.IsScalar()) return fail(node, key + ": a single value expected, not a list or map");
    value = node.Scalar();
    return true;
  }

  // The keys of a mapping, each once: a key written twice is refused, as
  // which of the two counts is not for the judge to guess.
  struct Entry {
    std::string key;
    YAML::Node keyNode;  // where a message about its value points: its line
    YAML::Node value;
  };

  // Keeps the document's order. The prefix in where goes before the key in messages, as in
  // "limits.memory is given twice". Unknown keys are held to the same rule, as none is looked up
  // here.
  bool keysOf(const YAML::Node& map, const std::string& where, std::vector<Entry>& entries) {
    std::set<std::string> seen;
    for (const auto& entry : map) {
      if (!entry.first.IsScalar()) return fail(entry.first, where + "a key that is no plain name");
      const std::string key = entry.first.Scalar();
      if (!seen.insert(key).second)
        return fail(entry.first, where + shownName(key) + " is given twice");
      entries.push_back({key, entry.first, entry.second});
    }
    return true;
  }

  void readDocument(const YAML::Node& document) {
    if (document.IsNull()) return;
    if (!document.IsMap()) {
      fail(document, "problem.yaml holds no mapping of keys to values");
      return;
    }
    std::vector<Entry> entries;
    if (!keysOf(document, "", entries)) return;
    // The version first: it says what the other keys mean.
    for (const auto& [key, at, value] : entries) {
      // At most one entry matches, since keysOf refused doubles. With none, the format the config
      // started with stands.
      if (key != "problem_format_version") continue;
      std::optional<std::string> name;
      if (!scalarOf(value, key, name)) return;
      const std::optional<FormatVersion> format = formatOfName(name.value_or(""));
      if (!format) {
        fail(value, "problem_format_version " + (name ? quoted(*name) : std::string("null")) +
                        ": only the formats " + KNOWN_FORMATS + " are judged here");
        return;
      }
      config().format = *format;
      // These defaults must be set before limits is read, or they would overwrite the factors the
      // package gives.
      if (*format != FormatVersion::legacy) {
        config().timeMultiplier = 2;
        config().timeSafetyMargin = 1.5;
      }
    }
    const bool legacy = config().format == FormatVersion::legacy;
    // A second pass, so that the version may stand anywhere in the file, even last.
    for (const auto& [key, at, value] : entries) {
      if (key == "type") {
        if (!readType(value)) return;
      } else if (key == "validation" || key == "validator_flags") {
        if (!legacy) {
          fail(value, key + " is the legacy format's; in " + formatName(config().format) +
                          " the output validator's folder says the validation");
          return;
        }
        std::optional<std::string> text;
        if (!scalarOf(value, key, text)) return;
        // A null flags string is no flags; a null validation the default.
        if (key == "validation") {
          config().validation = text.value_or("default");
        } else {
          config().validatorFlags = text.value_or("");
        }
      } else if (key == "limits") {
        if (!readLimits(value)) return;
      }
    }
  }

  // Needs the format settled. Null keeps the default. Outside the legacy format a list is joined
  // with spaces, so [pass-fail, interactive] is stored as "pass-fail interactive"; an empty list
  // is refused.
  bool readType(const YAML::Node& value) {
    const bool legacy = config().format == FormatVersion::legacy;
    if (value.IsNull()) return true;
    if (value.IsScalar()) {
      config().type = value.Scalar();
      return true;
    }
    if (legacy || !value.IsSequence() || value.size() == 0)
      return fail(value, legacy ? "type: a single value expected"
                                : "type: a value or a list of values expected");
    std::string type;
    for (const auto& item : value) {
      if (!item.IsScalar()) return fail(item, "type: a list of plain values expected");
      type += (type.empty() ? "" : " ") + item.Scalar();
    }
    config().type = type;
    return true;
  }

  // Null is an error here, unlike for type or a whole mapping. It and a malformed number are
  // reported at the key, a list or map at the value itself.
  bool number(const YAML::Node& at, const YAML::Node& value, const std::string& key,
              double smallest, double& into, const char* what = "a positive number") {
    std::optional<std::string> text;
    if (!scalarOf(value, key, text)) return false;
    if (!text) return fail(at, key + ": a number expected");
    if (!parseNumber(*text, smallest, into))
      return fail(at, key + ": " + what + " expected, not " + quoted(*text));
    return true;
  }

  bool readLimits(const YAML::Node& limits) {
    if (limits.IsNull()) return true;
    if (!limits.IsMap()) return fail(limits, "limits: a mapping expected");
    const bool legacy = config().format == FormatVersion::legacy;
    std::vector<Entry> entries;
    if (!keysOf(limits, "limits.", entries)) return false;
    for (const auto& [key, at, value] : entries) {
      const std::string name = "limits." + key;
      if (key == "time_limit") {
        // Read into a local, so that timeLimit is assigned only once the number has been accepted.
        double seconds = 0;
        if (!number(at, value, name, MILLISECOND, seconds, "a positive number of seconds"))
          return false;
        config().timeLimit = seconds;
      } else if (key == "time_multiplier" || key == "time_safety_margin") {
        if (!legacy)
          return fail(value, name + " is the legacy format's; " + formatName(config().format) +
                                 " takes limits.time_multipliers");
        if (!number(at, value, name, 1e-3,
                    key == "time_multiplier" ? config().timeMultiplier : config().timeSafetyMargin))
          return false;
      } else if (key == "time_multipliers" || key == "time_resolution") {
        if (legacy) continue;  // not the legacy format's: left alone, as any unknown key
        if (key == "time_resolution") {
          if (!number(at, value, name, 1e-3, config().timeResolution)) return false;
        } else if (!readMultipliers(value)) {
          return false;
        }
      } else {
        // A key that matches no row is passed over. For memory: 512, the row's member pointer
        // leads to memoryMebibytes.
        for (const Field& field : LIMITS) {
          if (key == field.key && !number(at, value, name, field.smallest, config().*field.number))
            return false;
        }
      }
    }
    return true;
  }

  // Fills the same two members as the legacy time_multiplier and time_safety_margin, so one pair
  // serves all formats.
  bool readMultipliers(const YAML::Node& multipliers) {
    if (multipliers.IsNull()) return true;
    if (!multipliers.IsMap())
      return fail(multipliers, "limits.time_multipliers: a mapping expected");
    std::vector<Entry> entries;
    if (!keysOf(multipliers, "limits.time_multipliers.", entries)) return false;
    for (const auto& [key, at, value] : entries) {
      if (key != "ac_to_time_limit" && key != "time_limit_to_tle") continue;
      const std::string name = "limits.time_multipliers." + key;
      double& into =
          key == "ac_to_time_limit" ? config().timeMultiplier : config().timeSafetyMargin;
      if (!number(at, value, name, 1e-3, into)) return false;
      // A positive number such as 0.5 gets through the call above but is refused here: a factor
      // under 1 would put a limit below the time it is derived from.
      if (into < 1) return fail(at, name + ": at least 1 expected");
    }
    return true;
  }

  ProblemConfig& config() { return result_.config; }

  ReadConfig result_;
};

}  // namespace

// A new Reader for each call, so nothing carries over. Look at the error before using the config.
ReadConfig parseProblemYaml(std::string_view text) {
  return Reader().read(text);
}

// Blanks at both ends are dropped first, as parseNumber refuses them: "2" with a line end gives 2.
// Empty text and text like "2 s" both give nullopt.
std::optional<double> parseTimeLimitFile(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  double value = 0;
  if (text.empty() || !parseNumber(std::string(text), MILLISECOND, value)) return std::nullopt;
  return value;
}

std::vector<std::string> splitFlags(const std::string& flags) {
  std::vector<std::string> words;
  std::string word;
  // The added space closes the last word, so nothing is left to push after the loop. Runs of
  // blanks give no empty words, and quotes are ordinary characters, so a flag cannot hold a blank.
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
