// The span engine: for each start, the positions reachable after each step,
// kept as ascending disjoint spans. Small memory, but the work of a start
// grows with how far its matches may run, so the strategy runs it only on
// short matches and small windows; the tests also run it alone.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engines/span/CharacterSteps.h"
#include "engines/Engine.h"
#include "scan/ScanSet.h"

namespace gleaner::detail {

class SpanEngine final : public Engine {
 public:
  explicit SpanEngine(std::shared_ptr<const SearchPlan> plan);
  // The start filter points into the tables: a copy would share them.
  SpanEngine(const SpanEngine&) = delete;
  SpanEngine& operator=(const SpanEngine&) = delete;

  std::unique_ptr<const PreparedText> prepare(std::string_view text,
                                              const PrepareContext& context = {}) const override;

  struct Span {
    std::int64_t lo;
    std::int64_t hi;
  };
  // Bytes [from, to) pass a fixed step; when `failing`, the byte at `to` fails it.
  struct Known {
    std::int64_t from = 0, to = 0;
    bool failing = false;
  };
  // The working lists of a search, reusable by the next.
  struct Scratch {
    std::vector<Span> reach, next;
    std::vector<Known> known;  // per step
  };

  // Every match in `text` whose start lies in `starts`; false when the
  // receiver stopped the search.
  bool search(std::string_view text, MatchReceiver& receiver, StartRange starts) const {
    Scratch scratch;
    return search(text, receiver, starts, scratch);
  }
  bool search(std::string_view text, MatchReceiver& receiver, StartRange starts, Scratch& scratch) const;

  // What a limited search may do, in bytes of vector scanning: `left` now,
  // `share` more for each start it moves past, less `startCharge` for each
  // start it tries and `stepCharge` for each of the pattern's steps, and
  // `scanCharge` for each scan beside its bytes. Kept by the caller from
  // one search to the next over the same text.
  struct WorkLimit {
    double left;
    double share;
    double startCharge;
    double scanCharge;
    double stepCharge;
    // Of the start given up, the lengths up to this one were reported
    // already (0: none): a walk over a long reach reports as it goes.
    std::size_t reportedLength = 0;
    // Before the search's first match is reported: `firstShare` more for
    // each position of a wide reach it walks, from `firstCredit` in all, so
    // that the first match costs about what was read to find it.
    double firstShare = 0;
    double firstCredit = 0;
    // Starts the filter passed and the search tried, or gave up, so far:
    // what the text has shown of its starts.
    std::size_t startsTried = 0;
  };
  // Like search, but gives up when a start would take the scan past the
  // limit: returns the first start whose matches were not reported
  // (starts.end when none), or nullopt when the receiver stopped the search.
  // With character steps every start is tried as it stands, unfiltered: for
  // a few starts (a set's candidates).
  std::optional<std::size_t> searchWithin(std::string_view text, MatchReceiver& receiver, StartRange starts,
                                          Scratch& scratch, WorkLimit& limit) const;
  bool filtered() const noexcept { return !filter_.empty(); }
  // How often a start passes the bytes every match shows at its first
  // offsets (the filter's tests and those left out as not worth their
  // scan) in typical text, logged as Literal::commonness(): smaller is rarer.
  double filterCommonness() const noexcept { return filterCommonness_; }
  // A start the filter passes is a match: a run costs the filter's pass over
  // the text and a word of its bits per match.
  bool filterDecides() const noexcept { return filterDecides_; }
  bool runsAsAScan() const noexcept override { return filterDecides_; }
  // The walk of a plan with character steps, else null.
  const CharacterSteps* characterSteps() const noexcept { return characters_.get(); }

 private:
  struct Step {
    std::int64_t count;     // 0: variable; otherwise the exact number of bytes
    std::int64_t minAfter;  // bytes the later steps need at least
    std::uint32_t stops;    // index into tables_: the bytes that fail this step
    std::uint32_t passes;   // index into tables_: the bytes that pass it
    bool takesAll;          // no byte fails it
    bool disjointBefore = false;  // a fixed step that takes no byte the variable step before it takes
  };
  class Run;

  void buildFilter();

  std::vector<Step> steps_;
  // The walk of a plan with character steps, which the byte steps above leave to it.
  std::unique_ptr<const CharacterSteps> characters_;
  ScanSetTable tables_;
  StartFilter filter_;
  double filterCommonness_ = 0;
  std::size_t filteredSteps_ = 0;  // leading one-byte steps the filter tests as they stand
  std::size_t fixedTail_ = 0;      // the steps from this one on are all fixed
  // A pattern of one length whose every byte that is not "any" the filter
  // tests: a start it passes is a match, and there is nothing to walk.
  bool filterDecides_ = false;
};

}  // namespace gleaner::detail
