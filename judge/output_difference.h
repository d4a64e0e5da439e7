// Where a solution's output first parts from the jury's answer, as a row
// shows it: the first token (what lies between white space) that differs,
// with both sides, or, when every token agrees and the checker still said
// no, the output's first bytes written out. Everything shown is bounded and
// safe at a terminal, in JSON and in HTML: no control byte, only whole UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace judge {

struct OutputDifference {
  // The number (from 1) of the first token that differs; 0 when none does
  // in what was compared.
  std::size_t token = 0;
  // The two tokens there, as firstWord shows them; none on the side whose
  // file ends before it.
  std::optional<std::string> outputWord, answerWord;
  // The output's first bytes, from the differing token (from its start when
  // none differs), as shownBytes writes them.
  std::string outputBytes;
  // Both files were compared whole; otherwise only their first parts were.
  bool whole = true;
};

// Compares the output's tokens with the answer's. outputWhole and
// answerWhole: the text is the whole file, not its first part; a token
// that a cut part ends in is not compared.
OutputDifference differenceOf(std::string_view output, bool outputWhole, std::string_view answer,
                              bool answerWhole);

// Bytes written out as a C string's contents: "\n", "\r", "\t", "\\", "\"",
// other control bytes, C1 controls and broken UTF-8 as "\xNN"; whole UTF-8
// characters as they are. At most limit bytes of text are shown, "..."
// after them when there were more.
std::string shownBytes(std::string_view text, std::size_t limit);

// The difference as a row's comment says it: "output 7, answer 1" for the
// first token, "token 3: output 7, answer 8" for a later one ("ends" where
// a file does), the bytes too when the two tokens look alike; "tokens as
// the answer's; output \"7 \\n\"" when none differs and bytes are wanted;
// empty when none differs and they are not.
std::string describeDifference(const OutputDifference& difference, bool bytesWhenAgreeing);

}  // namespace judge
