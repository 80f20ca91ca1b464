// The one pass of a set over a range of starts: a scan of the text for the
// keys of all its keyed patterns at once (TeddyFilter for a few, else the
// KeyTable), each candidate checked by its pattern's head test and, where
// that does not decide, verified at its start within a limit (HeadRunTail,
// else the span engine); then the FilterGroup of the patterns without a
// key. A pattern past its limit goes, for the rest of the range, to its own
// engine (`SetHandover`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engines/Engine.h"
#include "engines/span/SpanEngine.h"
#include "plan/SearchPlan.h"
#include "sets/FilterGroup.h"
#include "sets/HeadRunTail.h"
#include "sets/KeyTable.h"
#include "sets/SetKey.h"
#include "sets/TeddyFilter.h"

namespace gleaner::detail {

// Receives the matches of a set: pattern `pattern` at `offset` with every
// length from `first` to `last`. Per pattern by start, then length; the
// patterns interleave in any order.
class SetSink {
 public:
  virtual void onMatches(std::size_t pattern, std::size_t offset, std::size_t first, std::size_t last) = 0;
  // The matches of `length` at each start base + i whose bit i is set in
  // bits[0, words): the same as onMatches for each in order.
  virtual void onStartBits(std::size_t pattern, std::size_t base, const std::uint64_t* bits, std::size_t words,
                           std::size_t length) {
    forEachSetBit(base, bits, words, [&](std::size_t start) {
      onMatches(pattern, start, length, length);
      return true;
    });
  }
  // The matches that end at `matchEnd` and start at each of [first, last]:
  // the same as onMatches for each start in order.
  virtual void onStartRun(std::size_t pattern, std::size_t first, std::size_t last, std::size_t matchEnd) {
    for (std::size_t start = first; start <= last; ++start)
      onMatches(pattern, start, matchEnd - start, matchEnd - start);
  }

 protected:
  ~SetSink() = default;
};

// What a pass hands a pattern to when it gives up on verifying it: the
// pattern's own engine over the text, prepared once for the search, and the
// watch of the search (stops), any thread.
class SetHandover {
 public:
  virtual const PreparedText& prepared(std::size_t pattern) const = 0;
  virtual WorkWatch& watch() const = 0;

 protected:
  ~SetHandover() = default;
};

class OnePass {
 public:
  // One plan per pattern of the set, all in `mode`, and its key (keyFor);
  // those without one go to the filter group where their kind is filtered,
  // else to their own engines. Where keyed patterns
  // of characters have bounded matches, a second pass over their plans of
  // ASCII takes the ranges whose text is all ASCII.
  OnePass(const std::vector<std::shared_ptr<const SearchPlan>>& plans, std::vector<SetKey> keys, CaseMode mode,
          bool withinLines)
      : OnePass(plans, std::move(keys), mode, withinLines, true) {}

  const SetKey& key(std::size_t pattern) const noexcept { return keys_[pattern]; }
  bool keyed(std::size_t pattern) const noexcept { return keys_[pattern].kind == SetKey::Kind::keyed; }
  bool anyKeyed() const noexcept { return anyKeyed_; }

  // The working state of the runs of one thread, reused from run to run.
  struct Scratch {
    struct Pattern {
      std::uint32_t stamp = 0;  // the run it belongs to; older ones are stale
      bool gaveUp = false;
      double left = 0;
      std::size_t last = 0;  // the start the limit last grew at
    };
    struct Given {
      std::size_t pattern, start, reported;
    };
    std::vector<Pattern> patterns;
    std::uint32_t stamp = 0;
    std::vector<Given> given;
    std::vector<std::size_t> handed;  // by the filter group
    SpanEngine::Scratch span;
  };

  // Every match of the keyed patterns whose start lies in `starts`.
  void run(std::string_view text, StartRange starts, SetSink& sink, const SetHandover& handover,
           Scratch& scratch) const;

 private:
  class Run;

  OnePass(const std::vector<std::shared_ptr<const SearchPlan>>& plans, std::vector<SetKey> keys, CaseMode mode,
          bool withinLines, bool overAscii);
  // The pass over ASCII text, where the keyed patterns of characters have
  // plans of bytes there, and the bytes past a range's starts that must be
  // ASCII too for it to take the range: the longest such match.
  void makeAsciiPass(const std::vector<std::shared_ptr<const SearchPlan>>& plans, CaseMode mode);
  // Calls visit(stretch, ascii) for each stretch of `starts` in order, ascii
  // where the pass over ASCII takes it.
  template <class Visit>
  void forEachStretch(std::string_view text, StartRange starts, Visit&& visit) const;
  std::unique_ptr<const OnePass> ascii_;
  std::size_t asciiReach_ = 0;
  // The patterns without a key that their start filters find.
  std::unique_ptr<const FilterGroup> group_;

  std::vector<SetKey> keys_;
  KeyTable table_;
  // The scan of few keys, where the machine runs it; else the table's.
  TeddyFilter teddy_;
  bool byTeddy_ = false;
  // Of each keyed pattern its head test does not decide, the walk of its
  // one variable step, else its span engine.
  std::vector<std::unique_ptr<const HeadRunTail>> walks_;
  std::vector<std::unique_ptr<const SpanEngine>> spans_;
  std::uint32_t fold32_ = 0;
  std::uint64_t fold64_ = 0;
  bool withinLines_ = false;
  bool anyKeyed_ = false;
  SpanEngine::WorkLimit limit_;
  double share_ = 0;
};

}  // namespace gleaner::detail
