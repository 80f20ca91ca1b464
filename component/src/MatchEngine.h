// The match engine: every distinct (position, length) of compiled items in a
// text, ordered by position, then length.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "PatternItem.h"
#include "ScanSet.h"

namespace gleaner::detail {

// Receives the matches of one run in ascending order of position, then length.
class MatchReceiver {
 public:
  // Returns false to stop the run. May throw; the exception ends the run.
  virtual bool onMatch(std::int32_t position, std::int32_t length) = 0;

  // The matches at `position` with every length from `firstLength` to
  // `lastLength`, in that order. The engine reports through this one; the
  // default hands each match to onMatch, a receiver may take them at once.
  virtual bool onMatches(std::int32_t position, std::int32_t firstLength, std::int32_t lastLength) {
    for (std::int32_t length = firstLength;; ++length) {
      if (!onMatch(position, length)) return false;
      if (length == lastLength) return true;
    }
  }

 protected:
  ~MatchReceiver() = default;
};

// Items prepared for searching: immutable once built, so one program may run
// over many texts from many threads at once.
class MatchProgram {
 public:
  MatchProgram(std::vector<PatternItem> items, bool caseSensitive);
  MatchProgram(MatchProgram&&) noexcept = default;
  MatchProgram& operator=(MatchProgram&&) noexcept = default;
  // The start filter points into the tables: a copy would share them.
  MatchProgram(const MatchProgram&) = delete;
  MatchProgram& operator=(const MatchProgram&) = delete;

  // Reports every distinct match in `text` to `receiver`: positions ascending,
  // and lengths ascending within a position; nothing with no items. The text
  // must be shorter than 2^31 bytes.
  void run(std::string_view text, MatchReceiver& receiver) const;

  const std::vector<PatternItem>& items() const noexcept { return items_; }
  bool caseSensitive() const noexcept { return caseSensitive_; }

 private:
  // One item as the engine runs it; neighbours that cannot differ in their
  // results are merged first.
  struct Step {
    std::int64_t count;      // 0: variable; otherwise the exact number of bytes
    std::int64_t minAfter;   // bytes the later steps need at least
    std::uint32_t stops;     // index into tables_: the bytes that fail this step
    std::uint32_t passes;    // index into tables_: the bytes that pass it
    bool takesAll;           // no byte fails it
  };
  struct Span {
    std::int64_t lo;
    std::int64_t hi;
  };
  class Run;

  using TableIndex = std::map<std::array<std::uint8_t, 32>, std::uint32_t>;
  std::uint32_t intern(const TCharSet& set, TableIndex& index);
  void buildFilter(TableIndex& index);

  std::vector<PatternItem> items_;
  bool caseSensitive_;
  std::vector<Step> steps_;
  std::vector<ScanSet> tables_;
  std::vector<TCharSet> accepted_;  // per step: {b : tested byte of b is in chars}
  std::int64_t minLength_ = 0;
  bool neverMatches_ = false;
  StartFilter filter_;
};

}  // namespace gleaner::detail
