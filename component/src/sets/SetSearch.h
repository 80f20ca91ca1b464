// The searches of a MatcherSet over one text. This is the set's one seam:
// the searches below run each pattern's Matcher over the text and merge the
// matches by (offset, length, pattern); a one-pass engine over all the
// patterns replaces them here without changing MatcherSet.
#pragma once

#include <cstddef>
#include <memory>
#include <queue>
#include <stop_token>
#include <string_view>
#include <vector>

#include "gleaner/MatcherSet.h"
#include "sets/SetProgress.h"
#include "sets/SetState.h"

namespace gleaner::detail {

std::vector<std::size_t> countSet(const SetState& set, std::string_view text, std::stop_token stop);
std::vector<SetMatch> listSet(const SetState& set, std::string_view text, std::stop_token stop);

// The matches of a set in order, one at a time, for matches() and forEach.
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
  // Moves pattern `index`'s walk on and queues its next match, if any.
  void step(std::size_t index, bool first);

  std::shared_ptr<const SetState> set_;
  std::stop_token stop_;
  SetProgress progress_;
  std::vector<MatchRange::iterator> walks_;
  std::priority_queue<SetMatch, std::vector<SetMatch>, Later> heads_;
  std::size_t handedOut_ = 0;
  bool behind_ = false;  // the walk of pattern behindIndex_ is yet to move on
  std::size_t behindIndex_ = 0;
};

}  // namespace gleaner::detail
