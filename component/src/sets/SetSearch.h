// The searches of a MatcherSet over one text: the patterns of the one pass
// (OnePass), chunk by chunk of starts, on the search's threads; each
// pattern it leaves alone on its own Matcher; the matches merged by
// (offset, length, pattern).
#pragma once

#include <cstddef>
#include <memory>
#include <queue>
#include <stop_token>
#include <string_view>
#include <vector>

#include "gleaner/MatcherSet.h"
#include "sets/SetHandovers.h"
#include "sets/SetProgress.h"
#include "sets/SetState.h"

namespace gleaner::detail {

std::vector<std::size_t> countSet(const SetState& set, std::string_view text, std::stop_token stop);
std::vector<SetMatch> listSet(const SetState& set, std::string_view text, std::stop_token stop);

// The matches of a set in order, one at a time, for matches() and forEach:
// the keyed patterns' a chunk of starts at a time (a chunk a thread at
// once, on several), merged with the lazy ranges of the patterns alone.
class SetCursor {
 public:
  // Starts the search: throws at once where a stop is requested.
  SetCursor(std::shared_ptr<const SetState> set, std::string_view text, std::stop_token stop);
  SetCursor(const SetCursor&) = delete;
  SetCursor& operator=(const SetCursor&) = delete;

  // The next match into `match`; false at the end.
  bool next(SetMatch& match);

 private:
  struct Later {
    bool operator()(const SetMatch& a, const SetMatch& b) const noexcept { return b < a; }
  };
  // Moves the source of pattern `index` on and queues its next match, if any.
  void step(std::size_t index, bool first);
  // Queues the keyed patterns' next match, searching chunks until one has.
  void stepKeyed();

  std::shared_ptr<const SetState> set_;
  std::string_view text_;
  std::stop_token stop_;
  SetProgress progress_;
  SetHandovers handovers_;
  ScratchPool scratch_;
  // The keyed matches of the chunk searched last not yet queued, as runs of
  // lengths (a SetMatch whose `length` is the run's next), the run's last
  // length beside: one entry a run, however many lengths it holds.
  struct Run {
    SetMatch next;
    std::size_t last;
  };
  struct LaterRun {
    bool operator()(const Run& a, const Run& b) const noexcept { return b.next < a.next; }
  };
  std::vector<Run> chunk_;  // a heap by LaterRun
  std::size_t searched_ = 0;     // the starts the keyed chunks covered
  std::vector<MatchRange::iterator> walks_;  // of the patterns alone, by their slot - 1
  std::priority_queue<SetMatch, std::vector<SetMatch>, Later> heads_;
  std::size_t handedOut_ = 0;
  bool behind_ = false;  // the source of pattern behindIndex_ is yet to move on
  std::size_t behindIndex_ = 0;
};

}  // namespace gleaner::detail
