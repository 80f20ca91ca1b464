// A bitmap over the positions of a text with a summary above it: one bit per
// word of the level below, up to a single word, so that the next or previous
// set bit from any position is found in a few steps, whatever lies between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace gleaner::detail {

class BitIndex {
 public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  // Positions 0 ... bits - 1, all clear, no summary.
  void assign(std::size_t bits);
  std::size_t size() const noexcept { return bits_; }
  std::size_t wordCount() const noexcept { return words_.size(); }
  std::uint64_t* words() noexcept { return words_.data(); }
  const std::uint64_t* words() const noexcept { return words_.data(); }

  bool test(std::size_t p) const noexcept { return (words_[p >> 6] >> (p & 63)) & 1u; }

  // Builds the summary from the bits as they are now; the queries below need it.
  void summarize();
  // The memory the summary needs, in words, for a bitmap of `bits` positions.
  static std::size_t summaryWords(std::size_t bits) noexcept;

  // The first set position >= p, or kNone.
  std::size_t nextSet(std::size_t p) const noexcept;
  // The last set position < p, or kNone.
  std::size_t previousSet(std::size_t p) const noexcept;
  // The first clear position >= p, or size(); reads the bits only, so it
  // costs a word per 64 set bits passed.
  std::size_t nextClear(std::size_t p) const noexcept;

  // Whether any bit is set, from the bits themselves.
  bool any() const noexcept;

 private:
  std::size_t bits_ = 0;
  std::vector<std::uint64_t> words_;
  std::vector<std::vector<std::uint64_t>> summary_;  // summary_[0]: a bit per word of words_
};

}  // namespace gleaner::detail
