// The source behind forEach and the lazy range: batches of matches handed out
// one at a time in start order, from a small buffer that the calling thread
// refills (or that a pool of threads fills ahead), with the match limit, the
// stop token and the progress calls of the options.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "search/MatcherState.h"
#include "search/OrderedPool.h"
#include "search/SearchDriver.h"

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
  void reportProgress(std::size_t startsDone);

  std::shared_ptr<const MatcherState> state_;
  const MatchOptions& options_;
  SearchStop stop_;
  std::size_t starts_;
  Schedule schedule_;
  std::unique_ptr<const PreparedText> prepared_;
  std::unique_ptr<OrderedPool> pool_;
  std::vector<Batch> buffer_;
  std::size_t at_ = 0;        // next batch of buffer_
  Resume from_;               // where the calling thread runs on
  std::size_t segmentEnd_ = 0;  // the end of what it runs itself
  std::size_t handedOut_ = 0;   // matches, for the limit
  bool limitReached_ = false;
};

}  // namespace gleaner::detail
