// A bitmap over the positions of a text with a summary above it: one bit per
// word of the level below, up to a single word, so that the next or previous
// set bit from any position is found in a few steps, whatever lies between.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "scan/WorkCounter.h"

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


  // Builds the summary from the bits as they are now; the queries below need it.
  void summarize();
  // The memory the summary needs, in words, for a bitmap of `bits` positions.
  static std::size_t summaryWords(std::size_t bits) noexcept;

  // The first set position >= p, or kNone.
  std::size_t nextSet(std::size_t p) const noexcept;
  // The same, looking at the next few words directly first: cheaper where
  // set bits lie close together.
  std::size_t nextSetNear(std::size_t p) const noexcept {
    if (p >= bits_) return kNone;
    std::size_t w = p >> 6;
    std::uint64_t bits = words_[w] & (~std::uint64_t{0} << (p & 63));
    for (std::size_t left = 4;; --left) {
      GLEANER_WORK(1);
      if (bits) {
        const std::size_t found = (w << 6) + static_cast<std::size_t>(__builtin_ctzll(bits));
        return found < bits_ ? found : kNone;
      }
      if (left == 0 || ++w >= words_.size()) break;
      bits = words_[w];
    }
    return w >= words_.size() ? kNone : nextSet(w << 6);
  }
  // The last set position < p, or kNone.
  std::size_t previousSet(std::size_t p) const noexcept;
  // The first clear position in [p, limit), or limit (at most size()); reads
  // the bits only, so it costs a word per 64 set bits passed, and never
  // looks past the word that holds `limit`.
  std::size_t nextClear(std::size_t p, std::size_t limit) const noexcept;
  std::size_t nextClear(std::size_t p) const noexcept { return nextClear(p, bits_); }

  // Calls visit(first, last) for each run of consecutive set positions within
  // [from, to], in order (a run that goes on past `to` is cut there); stops
  // and returns false as soon as visit does.
  template <class Visit>
  bool forEachRun(std::size_t from, std::size_t to, Visit&& visit) const {
    if (to >= bits_) to = bits_ - 1;
    std::size_t p = from;
    while (p <= to) {
      GLEANER_WORK(1);
      std::size_t w = p >> 6;
      std::uint64_t bits = words_[w] & (~std::uint64_t{0} << (p & 63));
      if (!bits) {
        // Jump over empty words through the summary.
        const std::size_t q = nextSetNear(p);
        if (q == kNone || q > to) return true;
        w = q >> 6;
        bits = words_[w] & (~std::uint64_t{0} << (q & 63));
      }
      const std::size_t lastWord = to >> 6;
      if (w == lastWord && (to & 63) != 63) bits &= (std::uint64_t{2} << (to & 63)) - 1;
      p = (w + 1) << 6;  // where the next round starts unless a run crosses the word
      while (bits) {
        const auto t = static_cast<unsigned>(__builtin_ctzll(bits));
        const std::uint64_t rest = ~(bits >> t);
        const unsigned run = rest ? static_cast<unsigned>(__builtin_ctzll(rest)) : 64 - t;
        const std::size_t first = (w << 6) + t;
        std::size_t last = first + run - 1;
        if (t + run == 64 && w < lastWord && (words_[w + 1] & 1)) {
          // The run goes on in the next word.
          last = nextClear(first, to + 1) - 1;
          if (!visit(first, last)) return false;
          p = last + 1;
          break;
        }
        if (!visit(first, last)) return false;
        if (t + run == 64) break;
        bits &= ~std::uint64_t{0} << (t + run);
      }
    }
    return true;
  }

  // Calls visit(first, last) for stretches within [from, to] that begin and
  // end at set positions and hold every set position of [from, to] among
  // them, in order; a stretch ends before kStretchGap clear words in a row,
  // and the next is found through the summary. Stops and returns false as
  // soon as visit does.
  static constexpr std::size_t kStretchGap = 8;
  template <class Visit>
  bool forEachStretch(std::size_t from, std::size_t to, Visit&& visit) const {
    if (to >= bits_) to = bits_ - 1;
    const std::size_t lastWord = to >> 6;
    const std::uint64_t lastMask = (to & 63) == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << (to & 63)) - 1;
    std::size_t p = from;
    while (p <= to) {
      const std::size_t first = nextSetNear(p);
      if (first == kNone || first > to) return true;
      std::size_t lastSet = first >> 6;
      std::uint64_t lastBits = words_[lastSet] & (lastSet == lastWord ? lastMask : ~std::uint64_t{0});
      for (std::size_t w = lastSet + 1; w <= lastWord && w - lastSet <= kStretchGap; ++w) {
        GLEANER_WORK(1);
        const std::uint64_t bits = words_[w] & (w == lastWord ? lastMask : ~std::uint64_t{0});
        if (bits) {
          lastSet = w;
          lastBits = bits;
        }
      }
      const std::size_t last = (lastSet << 6) + 63 - static_cast<std::size_t>(__builtin_clzll(lastBits));
      if (!visit(first, last)) return false;
      p = last + 1;
    }
    return true;
  }

  // Whether any bit is set, from the bits themselves.
  bool any() const noexcept;

 private:
  std::size_t bits_ = 0;
  std::vector<std::uint64_t> words_;
  std::vector<std::vector<std::uint64_t>> summary_;  // summary_[0]: a bit per word of words_
  std::size_t levels_ = 0;                           // of summary_ in use
};

}  // namespace gleaner::detail
