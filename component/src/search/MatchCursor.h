// The source behind the lazy range: batches
// of matches handed out one at a time in start order. The calling thread
// runs the first chunk itself into a small buffer; where the search goes on
// past it, a pool of threads runs the rest ahead, each start once, within
// a bounded buffer. With the match limit, the stops and the progress calls
// of the options.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "search/MatcherState.h"
#include "search/OrderedPool.h"
#include "search/SearchDriver.h"
#include "search/SearchWatch.h"

namespace gleaner::detail {

class MatchCursor {
 public:
  MatchCursor(std::shared_ptr<const MatcherState> state, std::string_view text,
              const Schedule& schedule, std::stop_token stop);
  ~MatchCursor();

  // The next batch; false after the last. Throws "too many matches" when
  // the batch would pass the limit (after handing out what fits).
  bool next(Batch& batch);

 private:
  bool refill();

  std::shared_ptr<const MatcherState> state_;
  const MatchOptions& options_;
  SearchWatch watch_;
  std::size_t starts_;
  Schedule schedule_;
  SearchTasks tasks_;  // the preparation may use them while the cursor lives
  std::unique_ptr<const PreparedText> prepared_;
  std::unique_ptr<OrderedPool> pool_;
  std::vector<Batch> buffer_;
  std::size_t at_ = 0;          // next batch of buffer_
  bool started_ = false;        // the first chunk has run
  std::size_t handedOut_ = 0;   // matches, for the limit
  bool limitReached_ = false;
};

}  // namespace gleaner::detail
