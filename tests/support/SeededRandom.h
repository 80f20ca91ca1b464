// A small deterministic generator for test and benchmark inputs: the same
// sequence for a seed on every platform, unlike the standard distributions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gleaner::testing {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

  // A value from 0 to n - 1; n must not be 0.
  std::size_t below(std::size_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>((state_ >> 33) % n);
  }

 private:
  std::uint64_t state_;
};

}  // namespace gleaner::testing
