// Code page 866, the character set of the kit's texts and of the PC screen.
//
// CP866_GLYPHS gives the Unicode character the PC screen shows for each byte,
// control bytes included (0x1B shows as an arrow, 0x07 as a bullet), so that a
// byte can be presented on a UTF-8 terminal without acting as a control code.
// The literal operator _cp866 turns a UTF-8 literal into its CP866 bytes at
// compile time; a character outside the code page does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pcscreen {

inline constexpr char32_t CP866_GLYPHS[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8
};

// Appends the UTF-8 form of the glyph of one CP866 byte.
void appendGlyphUtf8(std::string& out, unsigned char byte);

// The UTF-8 form of a CP866 text, byte by byte through the glyphs.
std::string cp866ToUtf8(std::string_view text);
// The same as one line, for a contest system's message files: CR, LF and TAB
// become spaces, every other byte its glyph, so no byte can end the line or
// act as a control code.
std::string cp866ToUtf8Line(std::string_view text);

namespace cp866_detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
  static constexpr std::size_t length = N - 1;  // without the terminating NUL
};

// Decodes the UTF-8 sequence at bytes[at] and moves at past it.
template <std::size_t N>
consteval char32_t decodeUtf8(const Utf8Literal<N>& text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text.bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return byte(at++);
  if ((lead & 0xE0) == 0xC0 && at + 1 < N) {
    char32_t c = ((lead & 0x1Fu) << 6) | (byte(at + 1) & 0x3Fu);
    at += 2;
    return c;
  }
  if ((lead & 0xF0) == 0xE0 && at + 2 < N) {
    char32_t c = ((lead & 0x0Fu) << 12) | ((byte(at + 1) & 0x3Fu) << 6) | (byte(at + 2) & 0x3Fu);
    at += 3;
    return c;
  }
  throw "not a UTF-8 character of the basic plane";
}

consteval char encodeCharacter(char32_t c) {
  // Printable ASCII and the control codes stand for themselves.
  if (c < 0x80) return static_cast<char>(c);
  for (unsigned b = 0x80; b < 256; ++b) {
    if (CP866_GLYPHS[b] == c) return static_cast<char>(b);
  }
  throw "character outside code page 866";
}

template <std::size_t N>
consteval std::size_t countCharacters(const Utf8Literal<N>& text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < Utf8Literal<N>::length; ++count) decodeUtf8(text, at);
  return count;
}

template <Utf8Literal Text>
consteval auto encode() {
  std::array<char, countCharacters(Text) + 1> out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) out[i] = encodeCharacter(decodeUtf8(Text, at));
  return out;
}

template <Utf8Literal Text>
inline constexpr auto encoded = encode<Text>();

}  // namespace cp866_detail

inline namespace literals {
// "ОШИБКА"_cp866 is the six CP866 bytes 8E 98 88 81 8A 80. The bytes are
// made at compile time all the same (encoded is constexpr); the operator is
// not constexpr because clang 14 crashes when it tries a call of it in a
// constant context, as it does for std::string's constructor.
template <cp866_detail::Utf8Literal Text>
inline std::string_view operator""_cp866() {
  return std::string_view(cp866_detail::encoded<Text>.data(),
                          cp866_detail::encoded<Text>.size() - 1);
}
}  // namespace literals

}  // namespace pcscreen
