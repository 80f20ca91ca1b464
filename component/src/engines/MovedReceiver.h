// Hands the matches of a stretch of a text on with their offsets moved to
// the text, and remembers whether the receiver stopped the run; and the trim
// of a run resumed within a start's lengths.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engines/Engine.h"

namespace gleaner::detail {

// A run resumed at the start `at`, whose lengths up to `after` went out
// before: a batch of that start keeps only the lengths past them (`first`
// moved up), and false where it holds none of them. The batches of other
// starts pass as they are.
inline bool trimResumed(std::size_t at, std::size_t after, std::size_t offset, std::size_t& first,
                        std::size_t last) noexcept {
  if (offset != at) return true;
  if (last <= after) return false;
  first = std::max(first, after + 1);
  return true;
}

class MovedReceiver final : public MatchReceiver {
 public:
  MovedReceiver(MatchReceiver& to, std::size_t by) : to_(to), by_(by) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    if (!to_.onMatches(offset + by_, first, last)) stopped_ = true;
    return !stopped_;
  }
  bool onStartBits(std::size_t base, const std::uint64_t* bits, std::size_t words, std::size_t length) override {
    if (!to_.onStartBits(base + by_, bits, words, length)) stopped_ = true;
    return !stopped_;
  }
  bool onLengthBits(std::size_t offset, std::size_t firstLength, const std::uint64_t* bits, std::size_t from,
                    std::size_t to) override {
    if (!to_.onLengthBits(offset + by_, firstLength, bits, from, to)) stopped_ = true;
    return !stopped_;
  }
  void checkpoint() override { to_.checkpoint(); }
  bool stopped() const noexcept { return stopped_; }

 private:
  MatchReceiver& to_;
  std::size_t by_;
  bool stopped_ = false;
};

}  // namespace gleaner::detail
