// Next and previous set bits through a summary tree of 64-way words.
#include "scan/BitIndex.h"

#include <bit>

#include "scan/HugePages.h"

namespace gleaner::detail {

void BitIndex::assign(std::size_t bits) {
  bits_ = bits;
  // One spare word, so that word-wise shifts may read one past the last.
  const std::size_t words = bits / 64 + 2;
  if (words_.capacity() < words) {
    // Fresh memory, on huge pages where it is large: the positions of a
    // 256 MiB text take 23 ms of small-page faults.
    std::vector<std::uint64_t>().swap(words_);
    words_.reserve(words);
    adviseHugePages(words_.data(), words * sizeof(std::uint64_t));
  }
  words_.assign(words, 0);
  levels_ = 0;
}

std::size_t BitIndex::summaryWords(std::size_t bits) noexcept {
  std::size_t total = 0;
  for (std::size_t below = bits / 64 + 2; below > 1; below = (below + 63) / 64) total += (below + 63) / 64;
  return total;
}

void BitIndex::summarize() {
  // Keeps the levels' memory from earlier uses.
  levels_ = 0;
  for (std::size_t below = words_.size(); below > 1; below = (below + 63) / 64) ++levels_;
  if (summary_.size() < levels_) summary_.resize(levels_);
  for (std::size_t l = 0; l < levels_; ++l) {
    const std::vector<std::uint64_t>& below = l == 0 ? words_ : summary_[l - 1];
    std::vector<std::uint64_t>& level = summary_[l];
    level.assign((below.size() + 63) / 64, 0);
    for (std::size_t w = 0; w < below.size(); ++w)
      if (below[w]) level[w >> 6] |= std::uint64_t{1} << (w & 63);
  }
}

std::size_t BitIndex::nextSet(std::size_t p) const noexcept {
  if (p >= bits_) return kNone;
  std::size_t w = p >> 6;
  std::uint64_t bits = words_[w] & (~std::uint64_t{0} << (p & 63));
  if (bits) return (w << 6) + static_cast<std::size_t>(std::countr_zero(bits));
  // Climb until a later word holds a set bit, then descend along the first ones.
  std::size_t from = w + 1;  // first index to look at on the current level
  for (std::size_t level = 0; level < levels_; ++level) {
    const std::vector<std::uint64_t>& row = summary_[level];
    const std::size_t j = from >> 6;
    if (j >= row.size()) return kNone;
    bits = row[j] & (~std::uint64_t{0} << (from & 63));
    if (bits) {
      std::size_t at = (j << 6) + static_cast<std::size_t>(std::countr_zero(bits));
      for (std::size_t down = level; down-- > 0;)
        at = (at << 6) + static_cast<std::size_t>(std::countr_zero(summary_[down][at]));
      const std::size_t found = (at << 6) + static_cast<std::size_t>(std::countr_zero(words_[at]));
      return found < bits_ ? found : kNone;
    }
    from = j + 1;
  }
  return kNone;
}

std::size_t BitIndex::previousSet(std::size_t p) const noexcept {
  if (p == 0) return kNone;
  if (p > bits_) p = bits_;
  const std::size_t last = p - 1;
  std::size_t w = last >> 6;
  std::uint64_t bits = words_[w] & (~std::uint64_t{0} >> (63 - (last & 63)));
  if (bits) return (w << 6) + 63 - static_cast<std::size_t>(std::countl_zero(bits));
  std::size_t before = w;  // look at indexes below this one on the current level
  for (std::size_t level = 0; level < levels_; ++level) {
    if (before == 0) return kNone;
    const std::size_t top = before - 1;
    const std::size_t j = top >> 6;
    bits = summary_[level][j] & (~std::uint64_t{0} >> (63 - (top & 63)));
    if (bits) {
      std::size_t at = (j << 6) + 63 - static_cast<std::size_t>(std::countl_zero(bits));
      for (std::size_t down = level; down-- > 0;)
        at = (at << 6) + 63 - static_cast<std::size_t>(std::countl_zero(summary_[down][at]));
      return (at << 6) + 63 - static_cast<std::size_t>(std::countl_zero(words_[at]));
    }
    before = j;
  }
  return kNone;
}

std::size_t BitIndex::nextClear(std::size_t p, std::size_t limit) const noexcept {
  if (limit > bits_) limit = bits_;
  if (p >= limit) return limit;
  std::size_t w = p >> 6;
  const std::size_t lastWord = (limit - 1) >> 6;
  std::uint64_t bits = ~words_[w] & (~std::uint64_t{0} << (p & 63));
  GLEANER_WORK(1);
  while (!bits && w < lastWord) {
    bits = ~words_[++w];
    GLEANER_WORK(1);
  }
  if (!bits) return limit;
  const std::size_t found = (w << 6) + static_cast<std::size_t>(std::countr_zero(bits));
  return found < limit ? found : limit;
}

bool BitIndex::any() const noexcept {
  for (std::uint64_t w : words_)
    if (w) return true;
  return false;
}

}  // namespace gleaner::detail
