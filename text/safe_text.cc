/*
 * Makes arbitrary bytes fit to show: safeText walks the text, pieceAt cuts off one character or
 * one unfit byte, and shownPiece keeps or replaces it.
 */
#include "text/safe_text.h"

#include <cstdio>

#include "text/utf8.h"

namespace text {

Piece pieceAt(std::string_view text, std::size_t at) {
  // Needs at < text.size(). Unsigned, since a negative char would pass for a control below 0x20.
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x20 || byte == 0x7F) return {Piece::Kind::control, text.substr(at, 1)};
  const std::size_t length = utf8CharacterAt(text, at);
  // Only one byte is taken, so a good character right after it is still found.
  if (length == 0) return {Piece::Kind::broken, text.substr(at, 1)};
  return {Piece::Kind::character, text.substr(at, length)};
}

std::string shownPiece(const Piece& piece, Replacement replacement) {
  if (piece.kind == Piece::Kind::character) return std::string(piece.bytes);
  if (replacement == Replacement::hex) {
    switch (piece.bytes[0]) {
      case '\n':
        return "\\n";
      case '\r':
        return "\\r";
      case '\t':
        return "\\t";
      default:
        break;
    }
    char code[8];
    // Byte 0x1B gives \x1b: four characters and the terminator, within the 8.
    std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(piece.bytes[0]));
    return code;
  }
  // With blank, a tab becomes a space but a broken byte still becomes a question mark.
  const bool blank = replacement == Replacement::blank && piece.kind == Piece::Kind::control;
  return blank ? " " : "?";
}

std::string safeText(std::string_view text, Replacement replacement) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Piece piece = pieceAt(text, i);
    shown += shownPiece(piece, replacement);
    i += piece.bytes.size();
  }
  return shown;
}

}  // namespace text
