// The match engine: every distinct (position, length) of compiled items in a
// text, ordered by position, then length.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "PatternItem.h"

namespace gleaner::detail {

// Receives the matches of one run, one call each, in ascending order.
class MatchReceiver {
 public:
  // Returns false to stop the run. May throw; the exception ends the run.
  virtual bool onMatch(std::int32_t position, std::int32_t length) = 0;

 protected:
  ~MatchReceiver() = default;
};

// Items prepared for searching: immutable once built, so one program may run
// over many texts from many threads at once.
class MatchProgram {
 public:
  MatchProgram(std::vector<PatternItem> items, bool caseSensitive);

  // Reports every distinct match in `text` to `receiver`: positions ascending,
  // and lengths ascending within a position; nothing with no items. The text
  // must be shorter than 2^31 bytes.
  void run(std::string_view text, MatchReceiver& receiver) const;

  const std::vector<PatternItem>& items() const noexcept { return items_; }
  bool caseSensitive() const noexcept { return caseSensitive_; }

 private:
  struct Step {
    std::int32_t count;
    // Byte b passes when accepts[b]: the item's set, widened by folding when
    // the search is not case-sensitive ({b : foldCase(b) in chars}).
    bool accepts[256];
  };

  std::vector<PatternItem> items_;
  bool caseSensitive_;
  std::vector<Step> steps_;
  // minAfter_[k]: bytes the items after item k need at least.
  std::vector<std::int64_t> minAfter_;
  std::int64_t minLength_ = 0;
};

}  // namespace gleaner::detail
