// The characters of a UTF-8 text as bitmaps, 64 positions a word, for the
// engines that run whole-character steps over bits: where characters
// begin, and where those of a code set begin, by their length in bytes.
// The ASCII bytes go by vector membership; only the bytes of 128 and above
// are decoded (Utf8.h's decodeAt), one character at a time. Each call makes
// the bits of the positions [from, to) alone (from a multiple of 64, to one
// or the length), so that slices of a text may go on several threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "compile/CodeSet.h"

namespace gleaner::detail {

// Bit p of starts: a character begins at p; bit p of wide[n - 1]: a
// character of n bytes beyond ASCII begins at p (wide[0]: a byte of 128 or
// more of no sequence). Each bitmap holds length / 64 + 1 words; the end
// of the text, which counts as a beginning too, is the caller's to set.
void characterLayout(const std::uint8_t* text, std::size_t length, const std::array<std::uint64_t*, 4>& wide,
                     std::uint64_t* starts, std::size_t from, std::size_t to);

// Bit p of out[n - 1], for p below length: a character of n bytes that
// `codes` holds begins at p (a byte of no sequence is a character of one).
// `wide` is the text's layout: a set that holds every character beyond
// ASCII ("?", "*[!,>]") takes its bits from there without decoding.
void charactersTaken(const std::uint8_t* text, std::size_t length, const CodeSet& codes,
                     const std::array<const std::uint64_t*, 4>& wide, const std::array<std::uint64_t*, 4>& out,
                     std::size_t from, std::size_t to);

// The nearest positions that begin a character at or before p and at or
// after it (p <= length).
std::size_t characterStartAtOrBefore(const std::uint8_t* text, std::size_t length, std::size_t p) noexcept;
std::size_t characterStartAtOrAfter(const std::uint8_t* text, std::size_t length, std::size_t p) noexcept;

}  // namespace gleaner::detail
