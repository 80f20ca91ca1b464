// Code points of the UTF-8 form of a str counted a word of 64 bytes at a
// time: a bit for each byte that begins one (every byte but continuation
// bytes; a lone surrogate, which the form writes as the byte 0xFF, is one),
// and one popcount for the code points before any byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gleaner::python {

// The bits set in x, inline: std::popcount is a library call where the
// build may not assume the processor's instruction.
inline std::uint64_t bitsSet(std::uint64_t x) noexcept {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (x * 0x0101010101010101u) >> 56;
}

// Bit i: byte i of the `n` (at most 64) at `p` begins a code point.
std::uint64_t leadBits(const char* p, std::size_t n) noexcept;

// For each of `words` words of 64 bytes from `p`: its lead bits (where
// `bits` is not null) and, in `before`, the code points before it, from
// `base`. Returns the code points before the byte after them.
std::uint64_t countWords(const char* p, std::size_t words, std::uint64_t* bits, std::uint64_t* before,
                         std::uint64_t base) noexcept;

// The code points before byte offsets asked in ascending order, from the
// bits and counts of a chunk of words at a time: each answer a popcount.
class AscendingIndex {
 public:
  explicit AscendingIndex(std::string_view utf8) noexcept : text_(utf8) { fill(); }

  // The code points before byte `offset` (at most the text's size), no
  // offset before one asked already unless near() held for it.
  std::size_t at(std::size_t offset) noexcept {
    while (!near(offset)) next();
    const std::size_t w = (offset - begin_) / 64;
    const std::uint64_t below = (std::uint64_t{1} << ((offset - begin_) % 64)) - 1;
    return static_cast<std::size_t>(before_[w] + bitsSet(bits_[w] & below));
  }
  // Whether at(offset) answers from the chunk at hand, without moving on.
  bool near(std::size_t offset) const noexcept { return offset < begin_ + kChunk || begin_ + kChunk >= text_.size(); }

 private:
  static constexpr std::size_t kWords = 1024, kChunk = 64 * kWords;
  void fill() noexcept;
  void next() noexcept;

  std::string_view text_;
  std::size_t begin_ = 0;     // the chunk's first byte
  std::uint64_t base_ = 0;    // the code points before it
  std::uint64_t bits_[kWords + 1];
  std::uint64_t before_[kWords + 1];  // one past the chunk's words: the code points up to its end
};

}  // namespace gleaner::python
