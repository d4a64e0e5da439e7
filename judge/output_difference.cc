#include "judge/output_difference.h"

#include <cstdio>

#include "judge/report.h"
#include "text/utf8.h"

namespace judge {
namespace {

// The bytes a row shows of the output from where it differs.
constexpr std::size_t SHOWN_BYTES = 32;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The tokens of a text one by one. A token that reaches the end of a text
// that is only the first part of its file may go on in the file: it is cut.
class Tokens {
 public:
  Tokens(std::string_view text, bool whole) : text_(text), whole_(whole) {}

  struct Token {
    std::size_t start = 0;
    std::string_view text;  // empty: the text has no more
    bool cut = false;
  };

  Token next() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
    Token token;
    token.start = at_;
    while (at_ < text_.size() && !isSpace(text_[at_])) ++at_;
    token.text = text_.substr(token.start, at_ - token.start);
    // Past the end of a part, the file may hold more: a token or white
    // space alike.
    token.cut = !whole_ && at_ == text_.size();
    return token;
  }

 private:
  std::string_view text_;
  bool whole_;
  std::size_t at_ = 0;
};

// The code point of a whole UTF-8 character of length 2 to 4.
char32_t codePoint(std::string_view character) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
  char32_t value = byte(0) & (0x7F >> character.size());
  for (std::size_t i = 1; i < character.size(); ++i) value = (value << 6) | (byte(i) & 0x3F);
  return value;
}

// Characters that show as nothing or as a plain space, and would hide the
// very difference they are.
bool isInvisible(char32_t c) {
  return c == 0xA0 || c == 0xAD || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
         (c >= 0x205F && c <= 0x206F) || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
}

std::string hexEscape(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

OutputDifference differenceOf(std::string_view output, bool outputWhole, std::string_view answer,
                              bool answerWhole) {
  OutputDifference difference;
  Tokens outputs(output, outputWhole), answers(answer, answerWhole);
  for (std::size_t number = 1;; ++number) {
    const Tokens::Token ours = outputs.next(), theirs = answers.next();
    if (ours.cut || theirs.cut) {
      difference.whole = false;
      break;
    }
    if (ours.text.empty() && theirs.text.empty()) break;
    if (ours.text == theirs.text) continue;
    difference.token = number;
    difference.outputWord = firstWord(std::string(ours.text));
    difference.answerWord = firstWord(std::string(theirs.text));
    difference.outputBytes = shownBytes(output.substr(ours.start), SHOWN_BYTES);
    return difference;
  }
  difference.outputBytes = shownBytes(output, SHOWN_BYTES);
  return difference;
}

std::string shownBytes(std::string_view text, std::size_t limit) {
  std::string shown;
  std::size_t i = 0;
  while (i < text.size() && i < limit) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '\n':
          shown += "\\n";
          break;
        case '\r':
          shown += "\\r";
          break;
        case '\t':
          shown += "\\t";
          break;
        case '\\':
          shown += "\\\\";
          break;
        case '"':
          shown += "\\\"";
          break;
        default:
          shown += byte < 0x20 || byte == 0x7F ? hexEscape("\\x%02x", byte)
                                               : std::string(1, static_cast<char>(byte));
      }
      ++i;
      continue;
    }
    const std::size_t length = text::utf8CharacterAt(text, i);
    if (length == 0) {
      shown += hexEscape("\\x%02x", byte);
      ++i;
      continue;
    }
    if (i + length > limit) break;
    const std::string_view character = text.substr(i, length);
    const char32_t c = codePoint(character);
    shown +=
        isInvisible(c) ? hexEscape("\\u%04x", static_cast<unsigned>(c)) : std::string(character);
    i += length;
  }
  if (i < text.size()) shown += "...";
  return shown;
}

std::string describeDifference(const OutputDifference& difference, bool bytesWhenAgreeing) {
  const std::string bytes = "\"" + difference.outputBytes + "\"";
  if (difference.token == 0) {
    if (!bytesWhenAgreeing) return "";
    return std::string(difference.whole ? "tokens as the answer's"
                                        : "the first tokens as the answer's") +
           "; output " + bytes;
  }
  const bool first = difference.token == 1;
  const std::string missing = first ? "empty" : "ends";
  std::string text = first ? "" : "token " + std::to_string(difference.token) + ": ";
  text += "output " + difference.outputWord.value_or(missing) + ", answer " +
          difference.answerWord.value_or(missing);
  // Tokens that differ only in what firstWord cannot show (a control byte,
  // a long tail) are told apart by the bytes.
  if (difference.outputWord && difference.outputWord == difference.answerWord) {
    text += " (output " + bytes + ")";
  }
  return text;
}

}  // namespace judge
