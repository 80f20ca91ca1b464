// Matches of a plan of fixed steps only, each a byte step or any one
// character ("e?t"), found from bits a window of starts at a time: where
// every character a match takes is ASCII, the bits of the steps' bytes
// settle it as in bytes mode; a start whose match might take a character
// beyond ASCII (a byte of 128 or more where a character step lies, and, where
// such starts are many, its later byte steps 1 to 4 bytes on) is left to the
// walk, which decodes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "plan/SearchPlan.h"
#include "scan/ScanSet.h"

namespace gleaner::detail {

class FixedCharacterBits {
 public:
  // Bytes of text a window's starts own; the bits read 64 more.
  static constexpr std::size_t kWindow = 4096;
  static constexpr std::size_t kWords = kWindow / 64;
  // Every match at most this long, so that it ends within the bits read.
  static constexpr std::size_t kLongest = 63;
  static constexpr std::size_t kWordsRead = kWords + 2;  // the window, 64 bytes on, and a word of 0
  using Bits = std::array<std::uint64_t, kWordsRead>;

  // Nothing where the plan has a variable step, a character step of some
  // characters only, or a match longer than kLongest.
  static std::unique_ptr<FixedCharacterBits> forPlan(const SearchPlan& plan);

  struct Window {
    Bits ascii;  // bit i: a match of ASCII characters starts at from + i
    Bits maybe;  // bit i: the walk must tell whether one starts there
    std::vector<Bits> members;  // the bits of each set, made on the way
  };
  // The starts from..from + kWindow of `text` (of `length` bytes); false
  // when no bit of `maybe` is set.
  bool fill(const std::uint8_t* text, std::size_t length, std::size_t from, Window& out) const;
  // Whether every start the first step takes begins a character.
  bool startsAtCharacters() const noexcept { return startsAtCharacters_; }
  // The length of every match of ASCII characters.
  std::size_t asciiLength() const noexcept { return steps_.size(); }

 private:
  struct Step {
    bool character;   // any one character; else one byte of sets_[set]
    std::size_t set;  // where `character`: the high bytes' set
  };
  std::vector<Step> steps_;  // one byte or one character each
  bool startsAtCharacters_ = false;
  // Each set once (steps that test the same bytes share it), the bytes of
  // 128 and above among them where a step takes a character.
  std::vector<std::unique_ptr<ScanSet>> sets_;
  std::vector<const ScanSet*> setList_;
  std::size_t high_ = 0;
  // Each step's test of one byte where every character is ASCII: its set,
  // or the bytes below 128 for a character, the step a start then misses
  // at if it meets a character beyond ASCII.
  std::unique_ptr<ScanSet> belowTop_;
  std::vector<const ScanSet*> tests_;
  std::unique_ptr<bool[]> characterAt_;

  // Narrows `maybe` to the starts the second chain keeps.
  void narrow(const std::uint8_t* text, std::size_t length, std::size_t from, Window& out) const;
};

}  // namespace gleaner::detail
