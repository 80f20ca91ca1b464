// The characters of a UTF-8 text as bitmaps, 64 positions a word, for the
// engines that run whole-character steps over bits: where characters
// begin, and where those of a code set begin, by their length in bytes.
// The ASCII bytes go by vector membership; only the bytes of 128 and above
// are decoded (Utf8.h's decodeAt), one character at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "compile/CodeSet.h"

namespace gleaner::detail {

// Bit p of out, for p in 0..length: a character begins at p (the end of the
// text counts as one). `out` holds length / 64 + 1 words.
void characterStarts(const std::uint8_t* text, std::size_t length, std::uint64_t* out) noexcept;

// Bit p of out[n - 1], for p below length: a character of n bytes that
// `codes` holds begins at p (a byte of no sequence is a character of one).
// Each out[n] holds length / 64 + 1 words.
void charactersTaken(const std::uint8_t* text, std::size_t length, const CodeSet& codes,
                     const std::array<std::uint64_t*, 4>& out);

// The same from the text's wide characters as `wide` holds them (what
// charactersTaken gives for the characters of 128 and above): a set that
// holds them all ("?", "*[!,>]") needs no decoding.
void charactersTaken(const std::uint8_t* text, std::size_t length, const CodeSet& codes,
                     const std::array<const std::uint64_t*, 4>& wide, const std::array<std::uint64_t*, 4>& out);

// Both at once, with one decoding: `starts` as characterStarts gives it,
// and `wide` as charactersTaken gives it for the characters of 128 and above.
void characterLayout(const std::uint8_t* text, std::size_t length, const std::array<std::uint64_t*, 4>& wide,
                     std::uint64_t* starts);

// Whether a character begins at p, and the nearest positions that begin
// one at or before p and at or after it (p <= length).
bool beginsCharacter(const std::uint8_t* text, std::size_t length, std::size_t p) noexcept;
std::size_t characterStartAtOrBefore(const std::uint8_t* text, std::size_t length, std::size_t p) noexcept;
std::size_t characterStartAtOrAfter(const std::uint8_t* text, std::size_t length, std::size_t p) noexcept;

}  // namespace gleaner::detail
