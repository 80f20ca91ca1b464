// The output-linear engine. A backward pass marks, per step, the positions
// from which the rest of the pattern can still complete (the live positions);
// the enumeration of a start then only enters live positions, and jumps from
// one to the next by bit scans and run ends instead of walking bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/BitIndex.h"
#include "engines/Engine.h"
#include "plan/LiteralSearch.h"
#include "plan/ScanSet.h"
#include "engines/SpanEngine.h"

namespace gleaner::detail {

class LinearEngine final : public Engine {
 public:
  // Working memory a text may take beside the output; beyond it the span
  // engine runs the search.
  static constexpr std::size_t kMemoryCap = std::size_t{256} << 20;

  explicit LinearEngine(std::shared_ptr<const SearchPlan> plan);
  std::unique_ptr<const PreparedText> prepare(std::string_view text,
                                              const PrepareContext& context = {}) const override;

  // The working memory, in bytes, that prepare takes for a text of `length`.
  std::size_t memoryFor(std::size_t length) const noexcept;

  enum class Kind : std::uint8_t { variable, fixed, literal };
  struct Step {
    Kind kind;
    std::int64_t count;     // bytes taken; 0 for a variable step
    std::int64_t minAfter;  // bytes the later steps need at least
    std::uint32_t set;      // variable and fixed: index into sets_
    std::uint32_t stops;    // variable: index into sets_ of the bytes that end it
    std::uint32_t literal;  // literal: index into literals_
    bool takesAll;          // variable: no byte stops it
  };

  const std::vector<Step>& steps() const noexcept { return steps_; }

  // A stretch of the text, bytes [begin, end), that holds whole matches,
  // all of which start before startsEnd.
  struct Window {
    std::size_t begin, end, startsEnd;
  };
  const ScanSet& set(std::uint32_t index) const noexcept { return sets_[index]; }
  const Literal& literal(std::uint32_t index) const noexcept { return literals_[index]; }

  // Finds, one after another, the stretches around the occurrences of the
  // required literal, merged where they overlap.
  class WindowScanner;

 private:
  // Whether searching windows costs less than the whole text's live
  // positions, judged from a few samples of the text.
  bool windowsPay(std::string_view text) const;

  std::vector<Step> steps_;
  ScanSetTable sets_;
  std::vector<Literal> literals_;

  // The literal every match holds that is rarest in typical text, or -1, and
  // the step it stands for.
  int required_ = -1;
  std::size_t requiredStep_ = 0;
  SpanEngine fallback_;
};

}  // namespace gleaner::detail
