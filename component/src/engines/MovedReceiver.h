// Hands the matches of a stretch of a text on with their offsets moved to
// the text, and remembers whether the receiver stopped the run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engines/Engine.h"

namespace gleaner::detail {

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
