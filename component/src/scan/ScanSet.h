// Byte sets prepared for scanning: a membership table plus the nibble tables
// that let a vector unit test 32 bytes at once, and the scans built on them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "gleaner/TCharSet.h"

namespace gleaner::detail {

struct ScanSet {
  explicit ScanSet(const TCharSet& set) noexcept;

  bool contains(std::uint8_t b) const noexcept { return member[b] != 0; }

  std::uint8_t member[256];
  // Bit k of low[j]: byte 16k + j is in the set (k < 8); high[j] likewise
  // for byte 128 + 16k + j. Indexed by a byte's low nibble; each table is
  // written twice, so that a vector of 32 bytes loads it as it is.
  alignas(32) std::uint8_t low[32];
  alignas(32) std::uint8_t high[32];
  int size = 0;
  bool lowOnly = false;  // no member above 127: the low table answers for every byte
  int single = -1;  // the one member when size == 1
  bool topBit = false;  // the set is the bytes of 128 and above
  // The small letter when the set is a letter in both cases and nothing
  // else, so that (b | 0x20) == caseless tests it.
  int caseless = -1;
};

// Prepared sets, each kept once: steps that test the same bytes share one.
// References stay valid only until the next intern.
class ScanSetTable {
 public:
  // The index of `set`, prepared on its first use.
  std::uint32_t intern(const TCharSet& set) {
    const auto [at, added] = index_.try_emplace(set.bytes(), static_cast<std::uint32_t>(sets_.size()));
    if (added) sets_.emplace_back(set);
    return at->second;
  }
  const ScanSet& operator[](std::uint32_t index) const noexcept { return sets_[index]; }
  const ScanSet* data() const noexcept { return sets_.data(); }

 private:
  std::vector<ScanSet> sets_;
  std::map<std::array<std::uint8_t, 32>, std::uint32_t> index_;
};

// First index in [from, to) whose byte is in `set`, or `to` when none is.
std::size_t findFirstIn(const ScanSet& set, const std::uint8_t* text, std::size_t from,
                        std::size_t to) noexcept;

// Bit p of out (64 bits a word, low bit first): byte p of the text is in
// `set`, for p < length. Fills (length + 63) / 64 words; bits past the end are 0.
void membershipBits(const ScanSet& set, const std::uint8_t* text, std::size_t length,
                    std::uint64_t* out) noexcept;

// membershipBits of several sets in one pass over the text, each byte read
// once: outs[s] gets the bits of *sets[s].
void membershipBitsOfEach(const ScanSet* const* sets, std::size_t count, const std::uint8_t* text,
                          std::size_t length, std::uint64_t* const* outs) noexcept;

// Bit p of `all`: byte p + t lies in *sets[t] for every t < tests (the
// tests at offsets 0, 1, 2, ...); bit p of `missed`: the first test it
// fails is one that `marked` holds. For p < starts, filling (starts + 63) / 64
// words of each; the text holds every byte so tested. At most kMostMissTests.
constexpr std::size_t kMostMissTests = 64;
void firstMissBits(const ScanSet* const* sets, const bool* marked, std::size_t tests, const std::uint8_t* text,
                   std::size_t starts, std::uint64_t* all, std::uint64_t* missed) noexcept;

// The bits set in words[0, n).
std::size_t countBits(const std::uint64_t* words, std::size_t n) noexcept;

// Bit p of out: byte p + offsets[t] lies in *sets[t] for every t < tests,
// for p < starts; the text holds every byte so tested. Fills (starts + 63) / 64
// words. Tests the first set alone first, so put the rarest there.
void conjunctionBits(const ScanSet* const* sets, const std::size_t* offsets, std::size_t tests,
                     const std::uint8_t* text, std::size_t starts, std::uint64_t* out) noexcept;

// Finds the starts whose bytes at a few fixed offsets lie in given sets: a
// necessary condition for a match there, tested for 32 starts at once.
class StartFilter {
 public:
  static constexpr int kMaxTests = 3;

  // Adds the condition "byte at start + offset is in set"; the set must
  // outlive the filter. Ignored once kMaxTests are held.
  void add(std::size_t offset, const ScanSet* set) noexcept;
  bool empty() const noexcept { return count_ == 0; }

  // First start in [from, to) that passes every test, or `to`. Every byte
  // at start + offset for start < to must lie inside the text.
  std::size_t next(const std::uint8_t* text, std::size_t from, std::size_t to) const noexcept;

  // The starts of the block of 64 where next() last stopped, so that the
  // next call from inside that block tests no byte again.
  struct Seen {
    std::size_t at = std::numeric_limits<std::size_t>::max();  // the block's first start
    std::uint64_t hits = 0;                                     // bit i: start at + i passes
  };
  // next() over a series of calls with ascending `from` and the same `to`.
  std::size_t next(const std::uint8_t* text, std::size_t from, std::size_t to, Seen& seen) const noexcept;

 // Whether `start` passes every test; its tested bytes must lie in the text.
  bool passes(const std::uint8_t* text, std::size_t start) const noexcept;

  // Bit i of out: start from + i passes, for starts in [from, to), tested
  // without a branch per block; fills (to - from + 63) / 64 words, bits past
  // `to` 0. Every byte tested must lie inside the text.
  void passing(const std::uint8_t* text, std::size_t from, std::size_t to, std::uint64_t* out) const noexcept {
    conjunctionBits(sets_, offsets_, static_cast<std::size_t>(count_), text + from, to - from, out);
  }

 private:

  std::size_t offsets_[kMaxTests] = {};
  const ScanSet* sets_[kMaxTests] = {};
  int count_ = 0;
};

}  // namespace gleaner::detail
