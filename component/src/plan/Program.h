// The lowered program that every engine of the live and window family runs:
// steps whose runs of single-byte literals are joined into literals, byte
// sets kept once in a table, and the literal every match holds that is
// rarest in typical text. Steps name sets and literals by index, so the
// tables may grow while the program is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scan/LiteralSearch.h"
#include "scan/ScanSet.h"
#include "plan/SearchPlan.h"

namespace gleaner::detail {

enum class StepKind : std::uint8_t { variable, fixed, literal };

struct ProgramStep {
  StepKind kind;
  std::int64_t count;     // bytes taken; 0 for a variable step
  std::int64_t minAfter;  // bytes the later steps need at least
  std::uint32_t set;      // variable and fixed: index into sets
  std::uint32_t stops;    // variable: index into sets of the bytes that end it
  std::uint32_t literal;  // literal: index into literals
  bool takesAll;          // variable: no byte stops it (a character step: it takes every character)
  // A step of whole characters (UTF-8 mode): `count` characters of
  // codes(codes); `set` then holds every byte such a character may hold and
  // `stops` the others, which bound its runs from the bytes alone.
  bool characters = false;
  std::uint32_t codes = 0;
  // Bytes a fixed step takes at most.
  std::int64_t widest() const noexcept { return characters ? 4 * count : count; }
};

class Program {
 public:
  explicit Program(const SearchPlan& plan);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const std::vector<ProgramStep>& steps() const noexcept { return steps_; }
  const ScanSet& set(std::uint32_t index) const noexcept { return sets_[index]; }
  const Literal& literal(std::uint32_t index) const noexcept { return literals_[index]; }
  const CodeSet& codes(std::uint32_t index) const noexcept { return codes_[index]; }
  // Whether some step takes whole characters: then no match begins or ends
  // inside one.
  bool characterSteps() const noexcept { return !codes_.empty(); }

  // The literal every match holds, or null, and the step it stands for.
  const Literal* required() const noexcept {
    return required_ < 0 ? nullptr : &literals_[static_cast<std::size_t>(required_)];
  }
  std::size_t requiredStep() const noexcept { return requiredStep_; }

  std::int64_t minLength() const noexcept { return minLength_; }
  // Bytes a match takes at most, -1 when a step takes any number.
  std::int64_t maxLength() const noexcept { return maxLength_; }
  bool neverMatches() const noexcept { return neverMatches_; }
  // Whether a text of `size` bytes can hold no match at all: nothing to
  // prepare or run.
  bool findsNothingIn(std::size_t size) const noexcept {
    return neverMatches_ || steps().empty() || minLength_ > static_cast<std::int64_t>(size);
  }

  // Whether the live positions before step k are looked at after the
  // backward pass: the starts', and those a variable step spreads over.
  bool keepsLive(std::size_t k) const noexcept { return k == 0 || steps_[k - 1].kind == StepKind::variable; }

  // The most working memory, in bytes, that the live positions of a text of
  // `length` bytes take at once.
  std::size_t memoryFor(std::size_t length) const noexcept;

 private:
  std::vector<ProgramStep> steps_;
  ScanSetTable sets_;
  std::vector<Literal> literals_;
  std::vector<CodeSet> codes_;
  int required_ = -1;
  std::size_t requiredStep_ = 0;
  std::int64_t minLength_ = 0;
  std::int64_t maxLength_ = 0;
  bool neverMatches_ = false;
};

}  // namespace gleaner::detail
