// libFuzzer target: a package's problem.yaml and .timelimit as judge
// --package reads them, and the words of the validator flags. The bytes are
// each of the two files.
//
// problem.yaml: an error names a line of the text; every limit read is one
// the judge can count (positive, below a million, not 0 in its unit); CR LF
// line ends, a UTF-8 byte-order mark and a comment line at the end change
// nothing, and text that is no UTF-8 by a NUL or a UTF-16 mark is refused;
// and what was read, written back as YAML, reads back the same. .timelimit:
// a time read is one the judge can count, blanks around it change nothing,
// and the number written back reads back the same. The flags' words hold no
// blank and, joined again, split into the same words.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "judge/limit_number.h"
#include "judge/problem_yaml.h"

using fuzzing::require;
using judge::ProblemConfig;
using judge::ReadConfig;

namespace {

bool countable(double value, double smallest) {
  return std::isfinite(value) && value > 0 && value < 1e6 && std::round(value / smallest) >= 1;
}

bool same(const ProblemConfig& a, const ProblemConfig& b) {
  return a.type == b.type && a.validation == b.validation && a.validatorFlags == b.validatorFlags &&
         a.timeLimit == b.timeLimit && a.timeMultiplier == b.timeMultiplier &&
         a.memoryMebibytes == b.memoryMebibytes && a.outputMebibytes == b.outputMebibytes &&
         a.compilationSeconds == b.compilationSeconds &&
         a.validationSeconds == b.validationSeconds &&
         a.validationMemoryMebibytes == b.validationMemoryMebibytes &&
         a.validationOutputMebibytes == b.validationOutputMebibytes;
}

// Alike for text that differs only where YAML does not look: both refused
// (the YAML parser may place an error at another line or column once more
// text follows), or both read alike.
bool alike(const ReadConfig& a, const ReadConfig& b) {
  return a.error.empty() == b.error.empty() && (!a.error.empty() || same(a.config, b.config));
}

std::string number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// A double-quoted YAML scalar of the text.
std::string quoted(const std::string& text) {
  std::string yaml = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      yaml += '\\';
      yaml += c;
    } else if (c == '\n') {
      yaml += "\\n";
    } else if (c == '\t') {
      yaml += "\\t";
    } else if (c == '\r') {
      yaml += "\\r";
    } else {
      yaml += c;
    }
  }
  return yaml + "\"";
}

std::string yamlOf(const ProblemConfig& config) {
  std::string yaml = "type: " + quoted(config.type) + "\nvalidation: " + quoted(config.validation) +
                     "\nvalidator_flags: " + quoted(config.validatorFlags) + "\nlimits:\n";
  if (config.timeLimit) yaml += "  time_limit: " + number(*config.timeLimit) + "\n";
  yaml += "  time_multiplier: " + number(config.timeMultiplier) + "\n";
  yaml += "  memory: " + number(config.memoryMebibytes) + "\n";
  yaml += "  output: " + number(config.outputMebibytes) + "\n";
  yaml += "  compilation_time: " + number(config.compilationSeconds) + "\n";
  yaml += "  validation_time: " + number(config.validationSeconds) + "\n";
  yaml += "  validation_memory: " + number(config.validationMemoryMebibytes) + "\n";
  yaml += "  validation_output: " + number(config.validationOutputMebibytes) + "\n";
  return yaml;
}

void checkProblemYaml(const std::string& text) {
  const ReadConfig read = judge::parseProblemYaml(text);
  if (!read.error.empty()) {
    require(read.error.rfind("line ", 0) == 0);
    std::size_t digits = 0;
    unsigned long long line = 0;
    while (5 + digits < read.error.size() && read.error[5 + digits] >= '0' &&
           read.error[5 + digits] <= '9' && digits < 12) {
      line = line * 10 + static_cast<unsigned>(read.error[5 + digits] - '0');
      ++digits;
    }
    require(digits > 0 && read.error.compare(5 + digits, 2, ": ") == 0);
    // Lines as YAML counts them: a CR alone ends one too.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
      lines +=
          text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    require(line >= 1 && line <= lines);
  } else {
    const ProblemConfig& config = read.config;
    using judge::BYTE;
    using judge::MILLISECOND;
    require(!config.timeLimit || countable(*config.timeLimit, MILLISECOND));
    require(countable(config.timeMultiplier, 1e-3) && countable(config.memoryMebibytes, BYTE) &&
            countable(config.outputMebibytes, BYTE) &&
            countable(config.compilationSeconds, MILLISECOND) &&
            countable(config.validationSeconds, MILLISECOND) &&
            countable(config.validationMemoryMebibytes, BYTE) &&
            countable(config.validationOutputMebibytes, BYTE));
    const ReadConfig again = judge::parseProblemYaml(yamlOf(config));
    require(again.error.empty() && same(again.config, config));
  }

  if (text.find('\r') == std::string::npos) {
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    require(alike(judge::parseProblemYaml(crlf), read));
  }
  // UTF-8 text holds no NUL and starts with no UTF-16 byte-order mark
  // (after a UTF-8 one, the same bytes are only bytes that are no UTF-8).
  const bool utf16 = text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE");
  if (utf16 || text.find('\0') != std::string::npos) require(!read.error.empty());
  if (text.rfind("\xEF\xBB\xBF", 0) != 0 && !utf16) {
    require(alike(judge::parseProblemYaml("\xEF\xBB\xBF" + text), read));
  }
  // A comment on a line of its own is one only outside a quoted scalar,
  // which a refused text may leave open. A CR alone is a line break to YAML
  // that yaml-cpp does not always take as one: only LF-ended text is asked.
  bool loneCr = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    loneCr = loneCr || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
  }
  if (read.error.empty() && !loneCr) {
    require(alike(judge::parseProblemYaml(text + "\n# the end\n"), read));
  }
}

void checkTimeLimitFile(const std::string& text) {
  const std::optional<double> seconds = judge::parseTimeLimitFile(text);
  require(judge::parseTimeLimitFile(" \t\r\n" + text + "\r\n ") == seconds);
  if (!seconds) return;
  require(countable(*seconds, judge::MILLISECOND));
  require(judge::parseTimeLimitFile(number(*seconds) + "\n") == seconds);
}

void checkFlags(const std::string& text) {
  const std::vector<std::string> words = judge::splitFlags(text);
  std::string joined, letters, nonBlank;
  for (const std::string& word : words) {
    require(!word.empty() && word.find_first_of(" \t\r\n") == std::string::npos);
    joined += (joined.empty() ? "" : " ") + word;
    letters += word;
  }
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') nonBlank += c;
  }
  require(letters == nonBlank);
  require(judge::splitFlags(joined) == words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkProblemYaml(text);
  checkTimeLimitFile(text);
  checkFlags(text);
  const ReadConfig read = judge::parseProblemYaml(text);
  if (read.error.empty()) checkFlags(read.config.validatorFlags);
  return 0;
}
