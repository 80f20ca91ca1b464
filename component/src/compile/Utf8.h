// UTF-8 as the character mode reads it: a valid sequence (no overlong form,
// no surrogate, nothing past U+10FFFF) is one character; any other byte is
// one character of its own, told apart from the code points by a code of
// kInvalidByte + the byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gleaner::detail {

inline constexpr char32_t kLastCodePoint = 0x10FFFF;
inline constexpr char32_t kInvalidByte = 0x110000;         // + the byte: a byte of no sequence
inline constexpr char32_t kCharacterEnd = kInvalidByte + 256;  // every character's code lies below

constexpr bool isContinuation(std::uint8_t b) noexcept { return (b & 0xC0) == 0x80; }

// The character at text[p] (p < length): its code, and its length in bytes.
inline std::size_t decodeAt(const std::uint8_t* text, std::size_t length, std::size_t p, char32_t& code) noexcept {
  const std::uint8_t b = text[p];
  code = kInvalidByte + b;
  if (b < 0x80) {
    code = b;
    return 1;
  }
  std::size_t n = 0;
  char32_t c = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;  // overlong below
    if (b == 0xED) hi = 0x9F;  // surrogates above
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  if (p + n > length) return 1;
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint8_t x = text[p + i];
    if (i == 1 ? (x < lo || x > hi) : !isContinuation(x)) return 1;
    c = (c << 6) | (x & 0x3F);
  }
  code = c;
  return n;
}

// Whether a character begins at p (p <= length): p is not inside a valid
// sequence that begins before it.
inline bool isBoundary(const std::uint8_t* text, std::size_t length, std::size_t p) noexcept {
  if (p == 0 || p >= length || !isContinuation(text[p])) return true;
  for (std::size_t k = 1; k <= 3 && k <= p; ++k) {
    if (isContinuation(text[p - k])) continue;
    char32_t code;
    return decodeAt(text, length, p - k, code) <= k;
  }
  return true;
}

// Bytes of the UTF-8 form of a code point.
constexpr std::size_t encodedLength(char32_t c) noexcept {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : c <= kLastCodePoint ? 4 : 1;
}

inline void appendUtf8(std::string& out, char32_t c) {
  if (c >= kInvalidByte) {
    out += static_cast<char>(c - kInvalidByte);
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace gleaner::detail
