// Count and list searches: the starts in chunks, counted first (in parallel
// when the schedule says so), then the list made once at its exact size and
// filled chunk by chunk at the offsets the counts give: from the matches the
// count kept where they were few, by searching the chunk again elsewhere.
#include "search/SearchDriver.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "Messages.h"
#include "engines/groups/GroupCounter.h"
#include "engines/MovedReceiver.h"
#include "scan/CheckpointPacer.h"
#include "scan/HugePages.h"
#include "scan/ScanSet.h"
#include "gleaner/UGleaner.h"
#include "search/SearchWatch.h"
#include "search/WorkerPool.h"
#include "strategy/CountChoice.h"
#include "strategy/Planner.h"

namespace gleaner::detail {

void throwTooManyMatches() { throw EGleaner(message::kMatcherTooManyMatches); }
void throwStopped() { throw EGleaner(message::kMatcherStopped); }

namespace {

// The first exception of the threads of one parallel step.
struct FirstError {
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex mutex;
  // Keeps the exception being handled, unless one was kept before.
  void keep() {
    const std::lock_guard lock(mutex);
    if (!error) error = std::current_exception();
    failed = true;
  }
  void rethrow() const {
    if (error) std::rethrow_exception(error);
  }
};

// Buffers batches up to a cap; the first one that does not fit says where
// to go on.
class Buffering final : public MatchReceiver {
 public:
  Buffering(Resume& from, std::vector<Batch>& out, std::size_t cap, WorkWatch& watch)
      : from_(from), out_(out), cap_(cap), watch_(watch) {}

  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    if (!trimResumed(from_.offset, from_.after, offset, first, last)) return true;  // handed on before
    if (out_.size() >= cap_) {
      from_ = {offset, first - 1};
      stopped_ = true;
      return false;
    }
    out_.push_back({offset, first, last});
    if (pacer_.dueAfterBatch(last - first + 1)) watch_.checkpoint();
    return true;
  }
  void checkpoint() override { watch_.checkpoint(); }
  bool stopped() const noexcept { return stopped_; }

 private:
  Resume& from_;
  std::vector<Batch>& out_;
  std::size_t cap_;
  WorkWatch& watch_;
  CheckpointPacer pacer_;
  bool stopped_ = false;
};

// The matches counted over all the chunks of a search, against its limit.
struct Tally {
  std::size_t limit;
  DenseSwitch* dense = nullptr;
  std::atomic<std::size_t> total{0};
  std::atomic<bool> failed{false};
};

// What a chunk keeps of its matches while it is counted: blocks reserved
// at once, so that what they take is what the allowance granted.
struct Kept {
  std::vector<std::vector<Match>> blocks;
  std::size_t reserved = 0;  // matches the blocks have room for
  bool whole = true;         // holds every match of the chunk
  bool reported = false;     // its starts went into the progress while counting

  void drop() {
    std::vector<std::vector<Match>>().swap(blocks);
    reserved = 0;
    whole = false;
  }
};

// Matches a grant of the allowance holds at least, so that threads seldom
// meet on it.
constexpr std::size_t kGrant = 4096;
// Matches a chunk finds before it tells the tally while a count may still
// go over to groups: each thread lists at most this many past the switch.
constexpr std::size_t kDensePost = 512;

// The matches onStartBits hands on, written from `to` on.
void writeStarts(Match* to, std::size_t base, const std::uint64_t* bits, std::size_t words, std::size_t length) {
  forEachSetBit(base, bits, words, [&](std::size_t start) {
    *to++ = {start, length};
    return true;
  });
}

// The same appended to `list`, `n` of them.
void appendStarts(std::vector<Match>& list, std::size_t n, std::size_t base, const std::uint64_t* bits,
                  std::size_t words, std::size_t length) {
  const std::size_t size = list.size();
  list.resize(size + n);
  writeStarts(list.data() + size, base, bits, words, length);
}

class Counting final : public MatchReceiver {
 public:
  // With `kept`, also keeps the chunk's matches while `room` allows; a chunk
  // that finds more keeps none and gives its grants back.
  Counting(Tally& tally, WorkWatch& watch, Kept* kept, std::atomic<std::size_t>& room)
      : tally_(tally), watch_(watch), kept_(kept), room_(room) {}

  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    const std::size_t n = last - first + 1;
    if (!tallied(n)) return false;
    if (kept_) keep(offset, first, last, n);
    if (pacer_.dueAfterBatch(n)) watch_.checkpoint();
    return true;
  }
  bool onStartBits(std::size_t base, const std::uint64_t* bits, std::size_t words, std::size_t length) override {
    const std::size_t n = countBits(bits, words);
    if (!tallied(n)) return false;
    if (kept_ && n > 0)
      if (std::vector<Match>* block = blockFor(n)) appendStarts(*block, n, base, bits, words, length);
    if (pacer_.dueAfterBatch(n)) watch_.checkpoint();
    return true;
  }
  void checkpoint() override { watch_.checkpoint(); }

  // Adds what this chunk found to the tally; throws past the limit.
  void post() {
    seen_ = tally_.total.fetch_add(unposted_, std::memory_order_relaxed) + unposted_;
    unposted_ = 0;
    if (seen_ > tally_.limit) throwTooManyMatches();
    if (tally_.dense && tally_.dense->passed(seen_)) {
      tally_.dense->matchesSeen = seen_;
      tally_.dense->taken = true;
      tally_.failed = true;
    }
  }

  std::size_t found = 0;

 private:
  // Counts `n` more found; false once another chunk made the count fail.
  bool tallied(std::size_t n) {
    if (tally_.failed.load(std::memory_order_relaxed)) return false;
    found += n;
    unposted_ += n;
    // The limit holds over the sum of all chunks: what this one found is
    // told to the others often enough that a search refuses soon after it
    // passes the limit, wherever the matches lie.
    if (unposted_ > tally_.limit - seen_ || unposted_ >= (tally_.dense ? kDensePost : kGrant)) post();
    return true;
  }

  void keep(std::size_t offset, std::size_t first, std::size_t last, std::size_t n) {
    if (std::vector<Match>* block = blockFor(n))
      for (std::size_t length = first; length <= last; ++length) block->push_back({offset, length});
  }

  // A kept block with room for `n` more matches, or null where the room
  // granted ran out: then the chunk keeps none and runs again to fill the list.
  std::vector<Match>* blockFor(std::size_t n) {
    std::vector<Match>* block = kept_->blocks.empty() ? nullptr : &kept_->blocks.back();
    if (block && block->capacity() - block->size() >= n) return block;
    const std::size_t want = std::max(n, kGrant);
    std::size_t left = room_.load(std::memory_order_relaxed);
    while (left >= want && !room_.compare_exchange_weak(left, left - want, std::memory_order_relaxed)) {
    }
    if (left < want) {
      room_.fetch_add(kept_->reserved, std::memory_order_relaxed);
      kept_->drop();
      kept_ = nullptr;
      return nullptr;
    }
    kept_->blocks.emplace_back().reserve(want);
    kept_->reserved += want;
    return &kept_->blocks.back();
  }

  Tally& tally_;
  WorkWatch& watch_;
  Kept* kept_;
  std::atomic<std::size_t>& room_;
  std::size_t unposted_ = 0;  // found, not yet in the tally
  std::size_t seen_ = 0;      // the tally when this chunk last added to it
  CheckpointPacer pacer_;
};

class Filling final : public MatchReceiver {
 public:
  Filling(Match* out, std::size_t room, WorkWatch& watch) : out_(out), room_(room), watch_(watch) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    for (std::size_t length = first;; ++length) {
      if (filled == room_) return false;  // the count said otherwise; never past the room
      out_[filled++] = {offset, length};
      if (length == last) break;
    }
    if (pacer_.dueAfterBatch(last - first + 1)) watch_.checkpoint();
    return true;
  }
  bool onStartBits(std::size_t base, const std::uint64_t* bits, std::size_t words, std::size_t length) override {
    const std::size_t n = countBits(bits, words);
    if (n > room_ - filled) return MatchReceiver::onStartBits(base, bits, words, length);  // up to the room
    writeStarts(out_ + filled, base, bits, words, length);
    filled += n;
    if (pacer_.dueAfterBatch(n)) watch_.checkpoint();
    return true;
  }
  bool onLengthBits(std::size_t offset, std::size_t firstLength, const std::uint64_t* bits, std::size_t from,
                    std::size_t to) override {
    const std::size_t before = filled;
    const bool more = forEachLength(firstLength, bits, from, to, [&](std::size_t length) {
      if (filled == room_) return false;  // the count said otherwise; never past the room
      out_[filled++] = {offset, length};
      return true;
    });
    if (!more) return false;
    if (pacer_.dueAfterBatch(filled - before)) watch_.checkpoint();
    return true;
  }
  void checkpoint() override { watch_.checkpoint(); }
  std::size_t filled = 0;

 private:
  Match* out_;
  std::size_t room_;
  WorkWatch& watch_;
  CheckpointPacer pacer_;
};

// Appends to a list reserved beforehand, never more than `room` matches:
// a list filled in order on one thread is written once, where one made at
// its size would be zeroed first.
class Appending final : public MatchReceiver {
 public:
  Appending(std::vector<Match>& list, std::size_t room, WorkWatch& watch)
      : list_(list), end_(list.size() + room), watch_(watch) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    for (std::size_t length = first;; ++length) {
      if (list_.size() == end_) return false;  // the count said otherwise; never past the room
      list_.push_back({offset, length});
      if (length == last) break;
    }
    if (pacer_.dueAfterBatch(last - first + 1)) watch_.checkpoint();
    return true;
  }
  bool onStartBits(std::size_t base, const std::uint64_t* bits, std::size_t words, std::size_t length) override {
    const std::size_t n = countBits(bits, words);
    if (n > end_ - list_.size()) return MatchReceiver::onStartBits(base, bits, words, length);  // up to the room
    appendStarts(list_, n, base, bits, words, length);  // within the reserved room: no reallocation
    if (pacer_.dueAfterBatch(n)) watch_.checkpoint();
    return true;
  }
  bool onLengthBits(std::size_t offset, std::size_t firstLength, const std::uint64_t* bits, std::size_t from,
                    std::size_t to) override {
    const std::size_t before = list_.size();
    const bool more = forEachLength(firstLength, bits, from, to, [&](std::size_t length) {
      if (list_.size() == end_) return false;  // the count said otherwise; never past the room
      list_.push_back({offset, length});
      return true;
    });
    if (!more) return false;
    if (pacer_.dueAfterBatch(list_.size() - before)) watch_.checkpoint();
    return true;
  }
  void checkpoint() override { watch_.checkpoint(); }

 private:
  std::vector<Match>& list_;
  std::size_t end_;
  WorkWatch& watch_;
  CheckpointPacer pacer_;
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
  const std::size_t size = std::max<std::size_t>(1, schedule.chunkStarts);
  return {size, (starts + size - 1) / size, starts};
}

// The per-chunk counts of a search; throws as soon as their sum passes
// `limit`. With `kept`, keeps each chunk's matches too, within `keptRoom`
// in all; a chunk that found more keeps none. A chunk's starts count as
// done once it is counted and, with `kept`, kept whole. With `dense`, stops
// once the matches pass its share, and `done` says which chunks were
// counted; chunks `done` says so of beforehand are left as they are.
std::vector<std::size_t> countChunks(const PreparedText& prepared, const Chunks& chunks,
                                     unsigned threads, SearchWatch& watch, std::size_t limit,
                                     std::vector<Kept>* kept = nullptr, std::size_t keptRoom = 0,
                                     DenseSwitch* dense = nullptr, std::vector<char>* done = nullptr) {
  Tally tally{limit, dense};
  std::atomic<std::size_t> room{keptRoom};
  std::vector<std::size_t> counts(chunks.count, 0);
  parallelFor(
      chunks.count, threads,
      [&](std::size_t k) {
        if (done && (*done)[k]) return;
        try {
          watch.checkStop();
          Counting counting(tally, watch, kept ? &(*kept)[k] : nullptr, room);
          const StartRange range = chunks[k];
          if (dense) dense->startsBegun.fetch_add(range.end - range.begin, std::memory_order_relaxed);
          prepared.run(counting, range);
          counting.post();
          if (tally.failed.load()) return;
          counts[k] = counting.found;
          if (done) (*done)[k] = 1;
          if (kept && !(*kept)[k].whole) return;
          if (kept) (*kept)[k].reported = true;
          watch.done(range.end - range.begin);
        } catch (...) {
          tally.failed = true;
          throw;
        }
      },
      [&] { watch.report(); });
  return counts;
}

// A large list's pages are first written on the threads: a page's first
// write costs more than zeroing it, and the list's constructor would make
// them all on one thread.
constexpr std::size_t kTouchedPiece = std::size_t{16} << 20;

// Reserves room for `size` matches, on huge pages where the list is large
// (72 MiB of matches: 57 ms of writing on small pages, 15 ms on huge ones).
void reserveList(std::vector<Match>& list, std::size_t size) {
  list.reserve(size);
  adviseHugePages(list.data(), size * sizeof(Match));
}

// Room for `size` matches with the pages of a large list touched on the
// threads; no match in it yet.
std::vector<Match> reservedList(std::size_t size, unsigned threads) {
  std::vector<Match> list;
  reserveList(list, size);
  const std::size_t bytes = size * sizeof(Match);
  if (threads > 1 && bytes >= 2 * kTouchedPiece) {
    // Raw storage, no object in it yet: a volatile byte a page, so that the
    // writes are not dropped as overwritten by the zeroing that makes room.
    volatile unsigned char* storage = reinterpret_cast<unsigned char*>(list.data());
    parallelFor((bytes + kTouchedPiece - 1) / kTouchedPiece, threads, [&](std::size_t k) {
      const std::size_t end = std::min(bytes, (k + 1) * kTouchedPiece);
      for (std::size_t at = k * kTouchedPiece; at < end; at += 4096) storage[at] = 0;
    });
  }
  return list;
}

// Fills `list` with the chunks' matches on the threads, chunk k at `at[k]`.
// The list grows (and is zeroed, which a vector cannot skip) on the calling
// thread alone, chunk by chunk, while the helpers fill the chunks whose room
// is made: the zeroing, a tenth of a list's time on 8 threads, runs beside
// the filling instead of before it. The calling thread fills chunks too once
// the list is whole.
void fillGrowing(std::vector<Match>& list, const std::vector<std::size_t>& at, unsigned threads,
                 SearchWatch& watch, const std::function<void(std::size_t)>& fill) {
  const std::size_t count = at.size() - 1;
  std::atomic<std::size_t> grown{0};  // chunks whose room is made
  std::atomic<std::size_t> next{0};
  FirstError failure;
  const auto work = [&](bool own) {
    for (std::size_t k; !failure.failed.load() && (k = next.fetch_add(1)) < count;) {
      // A chunk's room is made within microseconds: wait for it spinning.
      for (unsigned spins = 0; grown.load(std::memory_order_acquire) <= k && !failure.failed.load(); ++spins)
        if (spins >= 64) std::this_thread::yield();
      if (failure.failed.load()) break;
      try {
        fill(k);
        if (own) watch.report();
      } catch (...) {
        failure.keep();
      }
    }
  };
  {
    const Helpers team(std::min<std::size_t>(threads, count) - 1, [&] { work(false); });
    try {
      for (std::size_t k = 0; k < count && !failure.failed.load(); ++k) {
        watch.checkStop();
        list.resize(at[k + 1]);
        grown.store(k + 1, std::memory_order_release);
        watch.report();
      }
    } catch (...) {
      failure.keep();
    }
    work(true);
  }
  failure.rethrow();
}

// The counts of the chunks a list's count left when it went over to
// groups, each chunk on its own so that the list can be laid out; listed
// where the group count gives up. A chunk cut short keeps nothing.
void countLeftByGroups(const GroupCounter& counter, const PreparedText& prepared, std::string_view text,
                       const Chunks& chunks, const Schedule& schedule, SearchWatch& watch, std::size_t limit,
                       const SearchTasks& tasks, std::vector<char>& done, std::vector<std::size_t>& counts,
                       std::vector<Kept>& kept) {
  std::size_t total = 0;
  std::vector<StartRange> left;
  std::vector<std::size_t> which;
  for (std::size_t k = 0; k < chunks.count; ++k) {
    if (done[k]) {
      total += counts[k];
      continue;
    }
    kept[k].drop();
    left.push_back(chunks[k]);
    which.push_back(k);
  }
  // The starts are told to the progress as they are listed.
  const GroupCounter::Context context{&watch, &tasks, {}, &kGroupLimits};
  if (const std::optional<std::vector<std::size_t>> each = counter.countEach(text, left, context)) {
    for (std::size_t i = 0; i < which.size(); ++i) {
      if ((*each)[i] > limit - total) throwTooManyMatches();
      total += (*each)[i];
      counts[which[i]] = (*each)[i];
    }
    return;
  }
  // Counted with their kept matches dropped and no room to keep more: the
  // starts are told to the progress once, as they are listed.
  const std::vector<std::size_t> listed = countChunks(prepared, chunks, schedule.threads, watch,
                                                     limit - std::min(limit, total), &kept, 0, nullptr, &done);
  for (const std::size_t k : which) counts[k] = listed[k];
}

std::vector<Match> listChunks(const MatcherState& state, std::string_view text,
                              const Schedule& schedule, SearchWatch& watch) {
  SearchTasks tasks(schedule.threads);
  const auto prepared = state.engine->prepare(text, {&watch, &tasks});
  const Chunks chunks = chunksOf(text.size(), schedule);
  // The budget covers the list and what is kept beside it while counting.
  const std::size_t budget = state.memoryBudget / sizeof(Match);
  const std::size_t limit = std::min(state.options.matchLimit, budget);
  const std::size_t keptRoom = std::min(schedule.keptMatches, budget);
  std::vector<Kept> kept(chunks.count);
  std::vector<std::size_t> counts;
  if (state.groups) {
    // Matches many for the starts looked at: the chunks not counted yet
    // are counted by groups, each on its own, and listed once.
    DenseSwitch dense{kStartsPerListedMatch};
    std::vector<char> done(chunks.count, 0);
    counts = countChunks(*prepared, chunks, schedule.threads, watch, limit, &kept, keptRoom, &dense, &done);
    if (dense.taken)
      countLeftByGroups(state.groups->counter(), *prepared, text, chunks, schedule, watch, limit, tasks, done, counts,
                        kept);
  } else {
    counts = countChunks(*prepared, chunks, schedule.threads, watch, limit, &kept, keptRoom);
  }
  std::vector<std::size_t> at(chunks.count + 1, 0);
  for (std::size_t k = 0; k < chunks.count; ++k) at[k + 1] = at[k] + counts[k];
  const std::size_t total = at.back();
  std::size_t keptTotal = 0;
  for (const Kept& chunk : kept) keptTotal += chunk.reserved;
  for (std::size_t k = chunks.count; k-- > 0 && keptTotal > budget - total;) {
    keptTotal -= kept[k].reserved;
    kept[k].drop();
  }
  if (schedule.threads <= 1) {
    std::vector<Match> list;
    reserveList(list, total);
    for (std::size_t k = 0; k < chunks.count; ++k) {
      watch.checkStop();
      const StartRange range = chunks[k];
      list.resize(at[k]);  // where a chunk before came short of its count
      if (kept[k].whole) {
        for (const std::vector<Match>& block : kept[k].blocks) list.insert(list.end(), block.begin(), block.end());
        kept[k].drop();
      } else {
        Appending appending(list, counts[k], watch);
        prepared->run(appending, range);
      }
      if (!kept[k].reported) watch.done(range.end - range.begin);
      watch.report();
    }
    list.resize(total);
    return list;
  }
  std::vector<Match> list = reservedList(total, schedule.threads);
  Match* const room = list.data();  // the vector itself grows on the calling thread
  fillGrowing(list, at, schedule.threads, watch, [&](std::size_t k) {
    watch.checkStop();
    const StartRange range = chunks[k];
    if (kept[k].whole) {
      Match* to = room + at[k];
      for (const std::vector<Match>& block : kept[k].blocks) to = std::copy(block.begin(), block.end(), to);
      kept[k].drop();
    } else {
      Filling filling(room + at[k], counts[k], watch);
      prepared->run(filling, range);
    }
    if (!kept[k].reported) watch.done(range.end - range.begin);
  });
  return list;
}

}  // namespace

bool runInto(const PreparedText& prepared, Resume& from, std::size_t end, std::vector<Batch>& out,
             std::size_t cap, WorkWatch& watch) {
  if (from.offset >= end) return true;
  Buffering buffering(from, out, cap, watch);
  prepared.run(buffering, {from.offset, end});
  if (buffering.stopped()) return false;
  from = {end, 0};
  return true;
}

void parallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job,
                 const std::function<void()>& onCaller) {
  std::atomic<std::size_t> next{0};
  FirstError failure;
  auto work = [&](bool own) {
    for (std::size_t k; !failure.failed.load() && (k = next.fetch_add(1)) < count;) {
      try {
        job(k);
        if (own && onCaller) onCaller();
      } catch (...) {
        failure.keep();
      }
    }
  };
  const std::size_t helpers = std::min<std::size_t>(threads, count);
  // Once before the helpers wake: where they take every job before the
  // caller takes one (quick jobs, a slow wake), a stop asked from the
  // caller's progress still comes before the end.
  if (onCaller) onCaller();
  {
    // A helper that wakes after the caller took the last job leaves at once.
    const Helpers team(helpers > 1 ? helpers - 1 : 0, [&] { work(false); });
    work(true);
  }
  failure.rethrow();
}

namespace {

// A count that lists while its matches are few and counts the starts left
// by groups once they are many (a pattern whose matches grow with the
// square of the text); listing again where the group count gives up. The
// starts left go to the group count as a whole, not chunk by chunk as a
// list's do: a count needs no layout, and keeping each chunk's groups apart
// costs with the square of the chunks.
std::size_t countDense(const GroupCounter& counter, const PreparedText& prepared, std::string_view text,
                       const Chunks& chunks, const Schedule& schedule, const GroupCounter::Context& context,
                       SearchWatch& watch, std::size_t limit) {
  DenseSwitch dense{kStartsPerListedMatch};
  std::vector<char> done(chunks.count, 0);
  std::vector<std::size_t> counts = countChunks(prepared, chunks, schedule.threads, watch, limit, nullptr, 0, &dense, &done);
  std::size_t total = 0;
  for (std::size_t k = 0; k < chunks.count; ++k) total += done[k] ? counts[k] : 0;
  if (!dense.taken) return total;
  std::vector<StartRange> left;
  for (std::size_t k = 0; k < chunks.count; ++k) {
    if (done[k]) continue;
    const StartRange range = chunks[k];
    if (!left.empty() && left.back().end == range.begin)
      left.back().end = range.end;
    else
      left.push_back(range);
  }
  const double pace = std::max(1.0 / kStartsPerListedMatch, dense.pace());
  const GroupCounter::Limits limits{kStepsPerListedMatch / 2 * pace, kStepsPerListedMatch / 2, kDenseStepSlack,
                                    kStepsPerListedMatch / 2};
  GroupCounter::Context paced = context;
  paced.limits = &limits;
  if (const std::optional<std::size_t> grouped = counter.count(text, left, paced)) {
    if (*grouped > limit - std::min(limit, total)) throwTooManyMatches();
    return total + *grouped;
  }
  for (const std::size_t n : countChunks(prepared, chunks, schedule.threads, watch, limit - std::min(limit, total), nullptr, 0, nullptr, &done))
    total += n;
  return total;
}

}  // namespace

std::size_t countMatches(const MatcherState& state, std::string_view text, const Schedule& schedule,
                         const SearchStop& stop) {
  SearchWatch watch(stop, state.options.progress, text.size());
  watch.checkStop();
  if (text.empty()) {
    watch.finish(0);
    return 0;
  }
  SearchTasks tasks(schedule.threads);
  const GroupCounter::Context context{&watch, &tasks, [&](std::size_t starts) { watch.done(starts); }, nullptr};
  // A long text whose start says its matches will be many is counted by
  // groups at once, before the text is prepared for listing, where the
  // planner finds the group way's offer below listing them; else it is
  // listed and may go over to groups later at the listing's pace.
  bool grouped = false;
  if (state.groups && Planner::countsByGroups(*state.groups, state.groups->probe(text, context))) {
    grouped = true;
    if (const std::optional<std::size_t> count = state.groups->counter().count(text, {StartRange{}}, context)) {
      if (*count > state.options.matchLimit) throwTooManyMatches();
      watch.finish(text.size());
      return *count;
    }
  }
  const auto prepared = state.engine->prepare(text, {&watch, &tasks});
  const Chunks chunks = chunksOf(text.size(), schedule);
  std::size_t total = 0;
  if (state.groups && !grouped)
    total = countDense(state.groups->counter(), *prepared, text, chunks, schedule, context, watch,
                       state.options.matchLimit);
  else
    for (const std::size_t n : countChunks(*prepared, chunks, schedule.threads, watch, state.options.matchLimit))
      total += n;
  watch.finish(text.size());
  return total;
}

std::vector<Match> listMatches(const MatcherState& state, std::string_view text,
                               const Schedule& schedule, const SearchStop& stop) {
  SearchWatch watch(stop, state.options.progress, text.size());
  watch.checkStop();
  std::vector<Match> list;
  if (!text.empty()) list = listChunks(state, text, schedule, watch);
  watch.finish(text.size());
  return list;
}

}  // namespace gleaner::detail
