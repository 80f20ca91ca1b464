// A chunk is taken only while fewer than `window` chunks lie between it and
// the one the caller holds; each slot of the window is reused in turn.
#include "search/OrderedPool.h"

#include <algorithm>

namespace gleaner::detail {

OrderedPool::OrderedPool(const PreparedText& prepared, std::size_t starts, const Schedule& schedule,
                         const SearchStop& stop)
    : prepared_(prepared),
      starts_(starts),
      chunkStarts_(std::max<std::size_t>(1, schedule.chunkStarts)),
      chunkBatches_(std::max<std::size_t>(1, schedule.chunkBatches)),
      chunks_((starts + chunkStarts_ - 1) / chunkStarts_),
      stop_(stop),
      slots_(std::max<std::size_t>(1, schedule.window)) {
  const std::size_t threads = std::min<std::size_t>(schedule.threads, chunks_);
  threads_.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
}

OrderedPool::~OrderedPool() {
  {
    const std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  workAvailable_.notify_all();
  threads_.clear();  // joins
}

void OrderedPool::work() {
  const std::size_t window = slots_.size();
  for (;;) {
    std::size_t k;
    {
      std::unique_lock lock(mutex_);
      workAvailable_.wait(lock, [&] {
        return cancel_ || taken_ >= chunks_ || taken_ < handedOn_ + window - (handedOn_ > 0 ? 1 : 0);
      });
      if (cancel_ || taken_ >= chunks_) return;
      k = taken_++;
    }
    Chunk& chunk = slots_[k % window];
    chunk.end = std::min(starts_, (k + 1) * chunkStarts_);
    chunk.resume = {k * chunkStarts_, 0};
    try {
      chunk.complete =
          runInto(prepared_, chunk.resume, chunk.end, chunk.batches, chunkBatches_, stop_, &cancel_);
    } catch (...) {
      chunk.error = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      chunk.ready = true;
    }
    chunkReady_.notify_all();
  }
}

OrderedPool::Chunk* OrderedPool::next() {
  const std::size_t window = slots_.size();
  std::unique_lock lock(mutex_);
  if (handedOn_ > 0) {
    Chunk& done = slots_[(handedOn_ - 1) % window];
    done.batches.clear();
    done.error = nullptr;
    done.complete = false;
    done.ready = false;
  }
  if (handedOn_ >= chunks_) {
    lock.unlock();
    workAvailable_.notify_all();
    return nullptr;
  }
  Chunk& chunk = slots_[handedOn_ % window];
  ++handedOn_;
  lock.unlock();
  workAvailable_.notify_all();
  lock.lock();
  chunkReady_.wait(lock, [&] { return chunk.ready; });
  return &chunk;
}

}  // namespace gleaner::detail
