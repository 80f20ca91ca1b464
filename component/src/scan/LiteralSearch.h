// Where a literal (a fixed string of tested bytes) occurs in a text, found as
// a string: a vector test of its rarest bytes, for long literals followed by
// a check of the whole at each candidate, and a Knuth-Morris-Pratt pass,
// linear whatever the overlaps, where such checks would cost too much.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/ScanSet.h"

namespace gleaner::detail {

class Literal {
 public:
  // `needle`: the tested bytes, as `fold` maps raw text bytes; `accepted[i]`:
  // the raw bytes whose tested form is needle[i].
  Literal(std::string needle, const std::vector<TCharSet>& accepted,
          const std::array<std::uint8_t, 256>& fold);

  // The tests point into the literal's own sets: moving keeps them, a copy would not.
  Literal(Literal&&) noexcept = default;
  Literal& operator=(Literal&&) noexcept = default;
  Literal(const Literal&) = delete;
  Literal& operator=(const Literal&) = delete;

  std::size_t size() const noexcept { return needle_.size(); }

  // Bit p of out: the literal occurs at p, for p <= length - size(); out holds
  // (length + 64) / 64 words and is overwritten.
  void occurrences(const std::uint8_t* text, std::size_t length, std::uint64_t* out) const;

  // The first position >= from at which a necessary part of the literal
  // (all of it when short) occurs, or `length`.
  std::size_t nextCandidate(const std::uint8_t* text, std::size_t length, std::size_t from) const;

  // Whether nextCandidate finds anything: one scan that stops at the first hit.
  bool mayOccur(const std::uint8_t* text, std::size_t length) const {
    return nextCandidate(text, length, 0) < length;
  }

  // How rare the literal is in typical text: smaller is rarer.
  double commonness() const noexcept { return commonness_; }

 private:
  static constexpr std::size_t kVectorTests = 64;
  static constexpr std::size_t kCheckedChunk = std::size_t{64} << 10;  // starts, a multiple of 64
  static constexpr std::size_t kCandidateWords = 64;                    // nextCandidate's largest block
  static constexpr std::size_t kScalarMisses = 8;  // filter passes that fail before blocks are tested

  // The whole literal occurs at text, whose next size() bytes are readable.
  bool occursAt(const std::uint8_t* text) const noexcept;
  // Knuth-Morris-Pratt from `from` on: sets the bits of the occurrences that
  // start there or later.
  void failureTablePass(const std::uint8_t* text, std::size_t length, std::size_t from, std::uint64_t* out) const;

  std::string needle_;
  std::array<std::uint8_t, 256> fold_;
  std::vector<ScanSet> sets_;              // one per distinct tested byte
  std::vector<const ScanSet*> testSets_;   // rarest first, at most kVectorTests
  std::vector<std::size_t> testOffsets_;
  std::vector<const ScanSet*> headSets_;   // the first kVectorTests bytes, rarest first
  std::vector<std::size_t> headOffsets_;
  std::vector<std::uint32_t> failure_;     // Knuth-Morris-Pratt, for long literals
  StartFilter filter_;                     // the rarest few of the head's tests
  double commonness_ = 0;
};

// How common byte values are in text, logged: smaller is rarer.
double commonnessOf(const TCharSet& set) noexcept;

}  // namespace gleaner::detail
