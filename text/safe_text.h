// Untrusted bytes (a solution's standard error, a file name, a package's
// names) made safe text: whole UTF-8 characters kept as they are, and
// everything that could act on a terminal or break the text it lands in
// replaced. What shows such text (the terminal's rows, JSON, the report
// pages, the pictures' SVG) escapes its own few characters from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// One step through untrusted bytes: a whole, harmless character (an ASCII
// one or a multi-byte one, text/utf8.h), a control byte (C0 or DEL), or a
// byte that is no part of a whole character. A C1 control is two broken
// bytes, as a terminal must never be sent one.
struct Piece {
  enum class Kind { character, control, broken };
  Kind kind;
  std::string_view bytes;  // one byte unless a multi-byte character
};

Piece pieceAt(std::string_view text, std::size_t at);

// How a piece that is no character is shown:
// - question: a control byte and a broken byte each '?' (names, words);
// - blank: a control byte ' ', a broken byte '?' (lines of a program's
//   text, where a tab or a line end is a space);
// - hex: a line end, a carriage return and a tab as \n, \r and \t, any
//   other control byte and a broken byte as \xNN (bytes quoted as they are).
enum class Replacement { question, blank, hex };

// What is shown of the piece: a character as it is, else its replacement.
std::string shownPiece(const Piece& piece, Replacement replacement);

// The whole text so shown.
std::string safeText(std::string_view text, Replacement replacement = Replacement::question);

}  // namespace text
