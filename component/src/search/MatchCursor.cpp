// A short search ends within the calling thread's first chunk and starts no
// thread; a longer one resumes in the pool where the first chunk stopped.
#include "search/MatchCursor.h"

#include <algorithm>

namespace gleaner::detail {

MatchCursor::MatchCursor(std::shared_ptr<const MatcherState> state, std::string_view text,
                         const Schedule& schedule, std::stop_token stop)
    : state_(std::move(state)),
      options_(state_->options),
      watch_({options_.stop, std::move(stop)}, options_.progress, text.size()),
      starts_(text.size()),
      schedule_(schedule),
      tasks_(schedule_.threads) {
  // A search stopped before it starts does no work, whatever the text.
  watch_.checkStop();
  if (starts_ == 0) return;
  prepared_ = state_->engine->prepare(text, {&watch_, &tasks_, true});
}

MatchCursor::~MatchCursor() = default;

bool MatchCursor::refill() {
  buffer_.clear();
  at_ = 0;
  if (!started_) {
    started_ = true;
    if (starts_ == 0) return false;
    Resume from;
    const std::size_t end = std::min(starts_, std::max<std::size_t>(1, schedule_.chunkStarts));
    const bool done = runInto(*prepared_, from, end, buffer_,
                              std::max<std::size_t>(1, schedule_.cursorBatches), watch_);
    watch_.done(from.offset);
    if (done) watch_.report();
    if (from.offset < starts_)
      pool_ = std::make_unique<OrderedPool>(*prepared_, from, starts_, schedule_, watch_);
    if (!buffer_.empty()) return true;
  }
  while (pool_ && pool_->take(buffer_))
    if (!buffer_.empty()) return true;
  return false;
}

bool MatchCursor::next(Batch& batch) {
  if (limitReached_) throwTooManyMatches();
  if (at_ == buffer_.size() && !refill()) {
    watch_.finish(starts_);
    return false;
  }
  // Batches buffered ahead belong to later starts: a stop ends them too.
  watch_.checkStop();
  batch = buffer_[at_++];
  const std::size_t room = options_.matchLimit - handedOut_;
  const std::size_t size = batch.last - batch.first + 1;
  if (size > room) {
    if (room == 0) throwTooManyMatches();
    batch.last = batch.first + room - 1;
    limitReached_ = true;
  }
  handedOut_ += batch.last - batch.first + 1;
  return true;
}

}  // namespace gleaner::detail
