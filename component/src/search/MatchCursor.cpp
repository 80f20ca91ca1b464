// The calling thread runs segments of starts itself, a slice at a time, or,
// with a pool, takes each chunk's buffered batches and runs on where the
// chunk's thread stopped.
#include "search/MatchCursor.h"

#include <algorithm>

namespace gleaner::detail {

MatchCursor::MatchCursor(std::shared_ptr<const MatcherState> state, std::string_view text,
                         const Schedule& schedule, std::stop_token stop)
    : state_(std::move(state)),
      options_(state_->options),
      stop_{options_.stop, std::move(stop)},
      starts_(text.size()),
      schedule_(schedule) {
  // A search stopped before it starts does no work, whatever the text.
  if (stop_.requested()) throwStopped();
  prepared_ = state_->engine->prepare(text);
  buffer_.reserve(schedule_.cursorBatches);
  if (schedule_.threads > 1 && starts_ > schedule_.chunkStarts)
    pool_ = std::make_unique<OrderedPool>(*prepared_, starts_, schedule_, stop_);
}

MatchCursor::~MatchCursor() = default;

void MatchCursor::reportProgress(std::size_t startsDone) {
  if (options_.progress) options_.progress(startsDone);
}

bool MatchCursor::refill() {
  buffer_.clear();
  at_ = 0;
  for (;;) {
    if (stop_.requested()) throwStopped();
    if (from_.offset < segmentEnd_) {
      const bool done = runInto(*prepared_, from_, segmentEnd_, buffer_,
                                std::max<std::size_t>(1, schedule_.cursorBatches), stop_);
      if (done && !pool_) reportProgress(segmentEnd_);
      if (!buffer_.empty()) return true;
      continue;
    }
    if (pool_) {
      OrderedPool::Chunk* chunk = pool_->next();
      if (!chunk) return false;
      if (chunk->error) std::rethrow_exception(chunk->error);
      buffer_.swap(chunk->batches);
      segmentEnd_ = chunk->end;
      from_ = chunk->complete ? Resume{chunk->end, 0} : chunk->resume;
      reportProgress(chunk->complete ? chunk->end : from_.offset);
      if (!buffer_.empty()) return true;
      continue;
    }
    if (segmentEnd_ >= starts_) return false;
    segmentEnd_ = std::min(starts_, segmentEnd_ + std::max<std::size_t>(1, schedule_.sliceStarts));
  }
}

bool MatchCursor::next(Batch& batch) {
  if (limitReached_) throwTooManyMatches();
  if (at_ == buffer_.size() && !refill()) return false;
  // Batches buffered ahead belong to later starts: a stop ends them too.
  if (stop_.requested()) throwStopped();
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
