// A chunk is taken only while fewer than `window` chunks lie between it and
// the one the caller takes from; each slot of the window is reused in turn.
#include "search/OrderedPool.h"

#include <algorithm>
#include <system_error>

#include "engines/MovedReceiver.h"

namespace gleaner::detail {

namespace {
struct Cancelled {};
}  // namespace

// Fills a chunk's slot block by block, waiting while the slot is full.
class OrderedPool::Producing final : public MatchReceiver {
 public:
  Producing(OrderedPool& pool, Slot& slot, Resume from) : pool_(pool), slot_(slot), from_(from) {
    const std::lock_guard lock(pool_.mutex_);
    takeSpare();
  }

  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    if (!trimResumed(from_.offset, from_.after, offset, first, last)) return true;  // handed on before the pool began
    block_.push_back({offset, first, last});
    if (block_.size() >= pool_.blockBatches_) deliver();
    return true;
  }

  void checkpoint() override {
    pool_.watch_.checkpoint();
    pool_.tick();
  }

  // Hands the block on, waiting for room.
  void deliver() {
    {
      std::unique_lock lock(pool_.mutex_);
      slot_.room.wait(lock, [&] {
        return pool_.cancel_ || slot_.ready.empty() ||
               slot_.readyBatches + block_.size() <= pool_.chunkBatches_;
      });
      if (pool_.cancel_) throw Cancelled{};
      slot_.readyBatches += block_.size();
      slot_.ready.push_back(std::move(block_));
      takeSpare();
    }
    pool_.caller_.notify_all();
    pool_.watch_.checkStop();
  }

  // Blocks go round between the threads and the caller: a fresh block of
  // this size each time would cost a mapping of its own.
  void takeSpare() {
    if (pool_.spare_.empty()) {
      block_ = {};
      block_.reserve(pool_.blockBatches_);
    } else {
      block_ = std::move(pool_.spare_.back());
      pool_.spare_.pop_back();
    }
  }

  void finish() {
    if (!block_.empty()) deliver();
  }

 private:
  OrderedPool& pool_;
  Slot& slot_;
  Resume from_;
  std::vector<Batch> block_;
};

OrderedPool::OrderedPool(const PreparedText& prepared, Resume from, std::size_t starts,
                         const Schedule& schedule, SearchWatch& watch)
    : prepared_(prepared),
      from_(from),
      starts_(starts),
      chunkStarts_(std::max<std::size_t>(1, schedule.chunkStarts)),
      chunkBatches_(std::max<std::size_t>(1, schedule.chunkBatches)),
      // Blocks of an eighth of what a chunk may hold ready: the caller and
      // the threads meet once per block, not once per batch.
      blockBatches_(std::max({std::size_t{1}, schedule.cursorBatches, schedule.chunkBatches / 8})),
      chunks_(from.offset < starts ? (starts - from.offset + chunkStarts_ - 1) / chunkStarts_ : 0),
      watch_(watch),
      slots_(std::max<std::size_t>(1, schedule.window)) {
  const std::size_t threads = std::min<std::size_t>(std::max(1u, schedule.threads), chunks_);
  helpers_.emplace(threads, [this] { work(); });
  if (threads > 0 && !helpers_->started())
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread to search on");
}

OrderedPool::~OrderedPool() {
  {
    const std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  workers_.notify_all();
  for (Slot& slot : slots_) slot.room.notify_all();
  helpers_.reset();  // waits for them
}

StartRange OrderedPool::rangeOf(std::size_t chunk) const noexcept {
  const std::size_t begin = from_.offset + chunk * chunkStarts_;
  return {begin, std::min(starts_, begin + chunkStarts_)};
}

void OrderedPool::tick() {
  {
    const std::lock_guard lock(mutex_);
    // A range dropped while its thread finds nothing ends that thread here.
    if (cancel_) throw Cancelled{};
    ++ticks_;
  }
  caller_.notify_all();
}

void OrderedPool::work() {
  const std::size_t window = slots_.size();
  for (;;) {
    std::size_t k;
    {
      std::unique_lock lock(mutex_);
      workers_.wait(lock, [&] { return cancel_ || taken_ >= chunks_ || taken_ < handedOn_ + window; });
      if (cancel_ || taken_ >= chunks_) return;
      k = taken_++;
      Slot& slot = slots_[k % window];
      slot.chunk = k;
      slot.finished = false;
      slot.error = nullptr;
    }
    Slot& slot = slots_[k % window];
    try {
      watch_.checkStop();
      Producing producing(*this, slot, k == 0 ? from_ : Resume{rangeOf(k).begin, 0});
      prepared_.run(producing, rangeOf(k));
      producing.finish();
    } catch (const Cancelled&) {
      return;
    } catch (...) {
      const std::lock_guard lock(mutex_);
      slot.error = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      slot.finished = true;
    }
    caller_.notify_all();
  }
}

bool OrderedPool::take(std::vector<Batch>& out) {
  const std::size_t window = slots_.size();
  std::unique_lock lock(mutex_);
  for (;;) {
    if (handedOn_ >= chunks_) return false;
    Slot& slot = slots_[handedOn_ % window];
    const std::size_t seen = ticks_;
    const auto mine = [&] { return slot.chunk == handedOn_; };
    caller_.wait(lock, [&] { return (mine() && (!slot.ready.empty() || slot.finished)) || ticks_ != seen; });
    if (mine() && !slot.ready.empty()) {
      out.clear();
      spare_.push_back(std::move(out));
      out = std::move(slot.ready.front());
      slot.ready.pop_front();
      slot.readyBatches -= out.size();
      lock.unlock();
      slot.room.notify_one();
      return true;
    }
    if (mine() && slot.finished) {
      const std::exception_ptr error = slot.error;
      const StartRange range = rangeOf(handedOn_);
      slot.chunk = kNone;
      slot.error = nullptr;
      ++handedOn_;
      lock.unlock();
      workers_.notify_one();  // room for one more chunk
      if (error) std::rethrow_exception(error);
      watch_.done(range.end - range.begin);
      watch_.report();
      lock.lock();
      continue;
    }
    // The threads passed a checkpoint: time for a report.
    lock.unlock();
    watch_.checkpoint();
    lock.lock();
  }
}

}  // namespace gleaner::detail
