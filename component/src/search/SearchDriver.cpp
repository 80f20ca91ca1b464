// Count and list searches: the starts in chunks, counted first (in parallel
// when the schedule says so), then the list made once at its exact size and
// filled chunk by chunk at the offsets the counts give: from the matches the
// count kept where they were few, by searching the chunk again elsewhere.
#include "search/SearchDriver.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

#include "Messages.h"
#include "gleaner/UGleaner.h"

namespace gleaner::detail {

void throwTooManyMatches() { throw EGleaner(message::kMatcherTooManyMatches); }
void throwStopped() { throw EGleaner(message::kMatcherStopped); }

namespace {

// Buffers batches up to a cap; the first one that does not fit says where
// to go on.
class Buffering final : public MatchReceiver {
 public:
  Buffering(Resume& from, std::vector<Batch>& out, std::size_t cap, const SearchStop& stop,
            const std::atomic<bool>* cancel)
      : from_(from), out_(out), cap_(cap), stop_(stop), cancel_(cancel) {}

  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    if (offset == from_.offset) {
      if (last <= from_.after) return true;  // handed on before
      first = std::max(first, from_.after + 1);
    }
    if (stop_.requested()) throwStopped();
    if (out_.size() >= cap_ || (cancel_ && cancel_->load(std::memory_order_relaxed))) {
      from_ = {offset, first - 1};
      stopped_ = true;
      return false;
    }
    out_.push_back({offset, first, last});
    return true;
  }
  bool stopped() const noexcept { return stopped_; }

 private:
  Resume& from_;
  std::vector<Batch>& out_;
  std::size_t cap_;
  const SearchStop& stop_;
  const std::atomic<bool>* cancel_;
  bool stopped_ = false;
};

// Matches that a list search may keep from its counting pass, over all its
// chunks, so that a sparse search is not run twice: a constant beside the
// list itself.
constexpr std::size_t kKeptMatches = std::size_t{1} << 20;

class Counting final : public MatchReceiver {
 public:
  // With `kept`, also keeps the chunk's matches while `room` allows.
  Counting(std::size_t limit, const SearchStop& stop, const std::atomic<bool>& failed,
           std::vector<Match>* kept = nullptr, std::atomic<std::size_t>* room = nullptr)
      : limit_(limit), stop_(stop), failed_(failed), kept_(kept), room_(room) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    if (stop_.requested()) throwStopped();
    if (failed_.load(std::memory_order_relaxed)) return false;
    const std::size_t n = last - first + 1;
    found += n;
    if (found > limit_) throwTooManyMatches();
    if (kept_) keep(offset, first, last, n);
    return true;
  }
  std::size_t found = 0;

  // Gives back the part of the chunk's grants that it did not fill.
  void finish() {
    if (kept_) room_->fetch_add(granted_ - kept_->size(), std::memory_order_relaxed);
  }

 private:
  void keep(std::size_t offset, std::size_t first, std::size_t last, std::size_t n) {
    // Room comes from the shared allowance in grants, so that threads seldom
    // meet on it.
    if (kept_->size() + n > granted_) {
      const std::size_t want = std::max<std::size_t>(n, 4096);
      std::size_t left = room_->load(std::memory_order_relaxed);
      while (left >= want && !room_->compare_exchange_weak(left, left - want, std::memory_order_relaxed)) {
      }
      if (left < want) {
        room_->fetch_add(granted_, std::memory_order_relaxed);
        std::vector<Match>().swap(*kept_);
        kept_ = nullptr;  // this chunk runs again to fill the list
        dropped = true;
        return;
      }
      granted_ += want;
    }
    for (std::size_t length = first; length <= last; ++length) kept_->push_back({offset, length});
  }

  std::size_t limit_;
  const SearchStop& stop_;
  const std::atomic<bool>& failed_;
  std::vector<Match>* kept_;
  std::atomic<std::size_t>* room_;
  std::size_t granted_ = 0;  // of the allowance, for this chunk

 public:
  bool dropped = false;
};

class Filling final : public MatchReceiver {
 public:
  Filling(Match* out, std::size_t room) : out_(out), room_(room) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    for (std::size_t length = first;; ++length) {
      if (filled == room_) return false;  // the count said otherwise; never past the room
      out_[filled++] = {offset, length};
      if (length == last) return true;
    }
  }
  std::size_t filled = 0;

 private:
  Match* out_;
  std::size_t room_;
};

struct Chunks {
  std::size_t size;   // starts a chunk
  std::size_t count;  // chunks over the text
  std::size_t starts;
  StartRange operator[](std::size_t k) const {
    return {k * size, std::min(starts, (k + 1) * size)};
  }
};

Chunks chunksOf(std::size_t starts, const Schedule& schedule) {
  const std::size_t size =
      std::max<std::size_t>(1, schedule.threads > 1 ? schedule.chunkStarts : schedule.sliceStarts);
  return {size, (starts + size - 1) / size, starts};
}

// The per-chunk counts of a search; throws when their sum passes the limit.
// With `kept`, keeps each chunk's matches too, within kKeptMatches in all;
// a chunk that found more keeps none.
std::vector<std::size_t> countChunks(const MatcherState& state, const PreparedText& prepared,
                                     const Chunks& chunks, const Schedule& schedule,
                                     const SearchStop& stop,
                                     std::vector<std::vector<Match>>* kept = nullptr,
                                     std::vector<char>* whole = nullptr) {
  std::atomic<std::size_t> room{kKeptMatches};
  const MatchOptions& options = state.options;
  std::vector<std::size_t> counts(chunks.count, 0);
  std::atomic<std::size_t> total{0};
  std::atomic<std::size_t> startsDone{0};
  std::atomic<bool> failed{false};
  parallelFor(
      chunks.count, schedule.threads,
      [&](std::size_t k) {
        try {
          Counting counting(options.matchLimit, stop, failed, kept ? &(*kept)[k] : nullptr,
                            &room);
          const StartRange range = chunks[k];
          prepared.run(counting, range);
          counting.finish();
          if (failed.load()) return;
          counts[k] = counting.found;
          if (whole) (*whole)[k] = kept && !counting.dropped;
          startsDone += range.end - range.begin;
          if (total.fetch_add(counting.found) + counting.found > options.matchLimit)
            throwTooManyMatches();
        } catch (...) {
          failed = true;
          throw;
        }
      },
      [&] {
        if (options.progress) options.progress(startsDone.load());
      });
  if (stop.requested()) throwStopped();
  return counts;
}

}  // namespace

bool runInto(const PreparedText& prepared, Resume& from, std::size_t end, std::vector<Batch>& out,
             std::size_t cap, const SearchStop& stop, const std::atomic<bool>* cancel) {
  if (from.offset >= end) return true;
  Buffering buffering(from, out, cap, stop, cancel);
  prepared.run(buffering, {from.offset, end});
  if (buffering.stopped()) return false;
  from = {end, 0};
  return true;
}

void parallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job,
                 const std::function<void()>& afterOwnJob) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorMutex;
  auto work = [&](bool own) {
    for (std::size_t k; !failed.load() && (k = next.fetch_add(1)) < count;) {
      try {
        job(k);
        if (own && afterOwnJob) afterOwnJob();
      } catch (...) {
        const std::lock_guard lock(errorMutex);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  const auto helpers = static_cast<std::size_t>(std::min<std::size_t>(threads, count));
  {
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < helpers; ++t) pool.emplace_back(work, false);
    work(true);
  }
  if (error) std::rethrow_exception(error);
}

std::size_t countMatches(const MatcherState& state, std::string_view text, const Schedule& schedule,
                         const SearchStop& stop) {
  if (stop.requested()) throwStopped();
  if (text.empty()) return 0;
  const auto prepared = state.engine->prepare(text);
  const Chunks chunks = chunksOf(text.size(), schedule);
  std::size_t total = 0;
  for (const std::size_t n : countChunks(state, *prepared, chunks, schedule, stop)) total += n;
  return total;
}

std::vector<Match> listMatches(const MatcherState& state, std::string_view text,
                               const Schedule& schedule, const SearchStop& stop) {
  if (stop.requested()) throwStopped();
  if (text.empty()) return {};
  const auto prepared = state.engine->prepare(text);
  const Chunks chunks = chunksOf(text.size(), schedule);
  std::vector<std::vector<Match>> kept(chunks.count);
  std::vector<char> whole(chunks.count, 0);
  const std::vector<std::size_t> counts = countChunks(state, *prepared, chunks, schedule, stop, &kept, &whole);
  std::vector<std::size_t> at(chunks.count + 1, 0);
  for (std::size_t k = 0; k < chunks.count; ++k) at[k + 1] = at[k] + counts[k];
  const std::size_t total = at.back();
  if (total > state.memoryBudget / sizeof(Match)) throwTooManyMatches();
  std::vector<Match> list(total);
  parallelFor(chunks.count, schedule.threads, [&](std::size_t k) {
    if (counts[k] == 0) return;
    if (whole[k]) {
      std::copy(kept[k].begin(), kept[k].end(), list.begin() + static_cast<std::ptrdiff_t>(at[k]));
      std::vector<Match>().swap(kept[k]);
      return;
    }
    Filling filling(list.data() + at[k], counts[k]);
    prepared->run(filling, chunks[k]);
  });
  return list;
}

}  // namespace gleaner::detail
