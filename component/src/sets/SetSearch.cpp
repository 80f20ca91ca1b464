#include "sets/SetSearch.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>

#include "scan/ScanSet.h"
#include "search/SearchDriver.h"
#include "search/SearchStop.h"
#include "strategy/SetChoice.h"

namespace gleaner::detail {

namespace {

constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

// What every search of a set of no patterns does: throws where a stop is
// requested, else reports the whole text searched.
void searchNothing(const SetState& set, std::string_view text, const std::stop_token& stop) {
  if (set.options.stop.stop_requested() || stop.stop_requested()) throwStopped();
  if (set.options.progress) set.options.progress(text.size());
}

std::size_t saturatingSum(const std::vector<std::size_t>& counts) {
  std::size_t total = 0;
  for (const std::size_t n : counts) {
    total = n > std::numeric_limits<std::size_t>::max() - total ? std::numeric_limits<std::size_t>::max()
                                                                 : total + n;
  }
  return total;
}

class CountSink final : public SetSink {
 public:
  explicit CountSink(std::vector<std::size_t>& counts) : counts_(counts) {}
  void onMatches(std::size_t pattern, std::size_t, std::size_t first, std::size_t last) override {
    counts_[pattern] += last - first + 1;
    found += last - first + 1;
  }
  void onStartBits(std::size_t pattern, std::size_t, const std::uint64_t* bits, std::size_t words,
                   std::size_t) override {
    const std::size_t n = countBits(bits, words);
    counts_[pattern] += n;
    found += n;
  }
  void onStartRun(std::size_t pattern, std::size_t first, std::size_t last, std::size_t) override {
    counts_[pattern] += last - first + 1;
    found += last - first + 1;
  }
  std::size_t found = 0;

 private:
  std::vector<std::size_t>& counts_;
};

// Writes a chunk's matches into the room its count made for them.
class RoomSink final : public SetSink {
 public:
  RoomSink(SetMatch* room, std::size_t size) : room_(room), size_(size) {}
  void onMatches(std::size_t pattern, std::size_t offset, std::size_t first, std::size_t last) override {
    for (std::size_t length = first;; ++length) {
      if (written == size_) throw std::logic_error("MatcherSet: a chunk found more matches than it counted");
      room_[written++] = {offset, length, pattern};
      if (length == last) return;
    }
  }
  std::size_t written = 0;

 private:
  SetMatch* room_;
  std::size_t size_;
};

// Lists a chunk's matches and counts them by pattern; past `bound` matches
// it drops the list and counts only.
class ListSink final : public SetSink {
 public:
  ListSink(std::vector<SetMatch>& out, std::vector<std::size_t>& counts, std::size_t bound)
      : out_(out), counts_(counts), bound_(bound) {}
  void onMatches(std::size_t pattern, std::size_t offset, std::size_t first, std::size_t last) override {
    counts_[pattern] += last - first + 1;
    found += last - first + 1;
    if (!keeps_) return;
    if (found > bound_) {
      keeps_ = false;
      std::vector<SetMatch>().swap(out_);
      return;
    }
    for (std::size_t length = first;; ++length) {
      out_.push_back({offset, length, pattern});
      if (length == last) return;
    }
  }
  bool keeps() const noexcept { return keeps_; }
  std::size_t found = 0;

 private:
  std::vector<SetMatch>& out_;
  std::vector<std::size_t>& counts_;
  std::size_t bound_;
  bool keeps_ = true;
};

// Keeps the runs of lengths as they come, for a cursor.
template <class Run>
class RunSink final : public SetSink {
 public:
  explicit RunSink(std::vector<Run>& out) : out_(out) {}
  void onMatches(std::size_t pattern, std::size_t offset, std::size_t first, std::size_t last) override {
    out_.push_back({{offset, first, pattern}, last});
  }

 private:
  std::vector<Run>& out_;
};

// The chunks of starts of one count or list of the keyed patterns.
struct Chunks {
  Chunks(std::size_t textSize, unsigned threads)
      : size(textSize), each(setChunkStarts(textSize, threads)), count((textSize + each - 1) / each) {}
  StartRange operator[](std::size_t k) const { return {k * each, std::min(size, (k + 1) * each)}; }
  std::size_t size, each, count;
};

unsigned threadsFor(const SetState& set, const Chunks& chunks) {
  return static_cast<unsigned>(std::clamp<std::size_t>(chunks.count, 1, std::max(1u, set.threads)));
}

// Counts the keyed patterns' matches into `counts`, on the threads, and
// gives each chunk's count.
std::vector<std::size_t> countKeyed(const SetState& set, std::string_view text, const SetHandovers& handovers,
                                    SetProgress& progress, std::size_t slot, std::vector<std::size_t>& counts) {
  const Chunks chunks(text.size(), set.threads);
  std::vector<std::size_t> perChunk(chunks.count, 0);
  ScratchPool pool;
  std::atomic<std::size_t> done{0};
  parallelFor(
      chunks.count, threadsFor(set, chunks),
      [&](std::size_t k) {
        handovers.watch().checkpoint();
        const ScratchPool::Lease item(pool, counts.size());
        CountSink sink(item->counts);
        set.pass->run(text, chunks[k], sink, handovers, item->pass);
        perChunk[k] = sink.found;
        done.fetch_add(chunks[k].end - chunks[k].begin, std::memory_order_relaxed);
      },
      [&] { progress.report(slot, done.load(std::memory_order_relaxed)); });
  for (const auto& item : pool.items())
    for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += item->counts[i];
  // A stop asked for by a report of the chunks ends the search, though
  // every chunk had begun by then.
  handovers.watch().checkpoint();
  progress.report(slot, text.size());
  return perChunk;
}

// Counts each pattern alone on its own Matcher, one after another, each
// reporting to its slot from `base` on.
void countAlone(const SetState& set, std::string_view text, const std::stop_token& stop, SetProgress& progress,
                std::size_t base, std::vector<std::size_t>& counts) {
  const SetProgress::Scope scope(&progress);
  progress.routePatterns(set.slotOf, base);
  for (const std::size_t i : set.alone) counts[i] = set.matchers[i]->count(text, stop);
}

}  // namespace

std::vector<std::size_t> countSet(const SetState& set, std::string_view text, std::stop_token stop) {
  if (set.patterns.empty()) {
    searchNothing(set, text, stop);
    return {};
  }
  const SearchStop stops{set.options.stop, stop};
  if (stops.requested()) throwStopped();
  SetProgress progress(set.options.progress, 1 + set.alone.size(), text.size(),
                       SetProgress::Order::oneAfterAnother);
  std::vector<std::size_t> counts(set.patterns.size(), 0);
  if (set.pass->anyKeyed()) {
    const SetHandovers handovers(set, text, stops);
    countKeyed(set, text, handovers, progress, 0, counts);
  }
  progress.report(0, text.size());
  countAlone(set, text, stop, progress, 0, counts);
  if (saturatingSum(counts) > set.options.matchLimit) throwTooManyMatches();
  progress.finish();
  return counts;
}

std::vector<SetMatch> listSet(const SetState& set, std::string_view text, std::stop_token stop) {
  if (set.patterns.empty()) {
    searchNothing(set, text, stop);
    return {};
  }
  const SearchStop stops{set.options.stop, stop};
  if (stops.requested()) throwStopped();
  // The keyed patterns' chunks keep their matches while they are few
  // (kSetKeptMatches in all) and count them past that, so that a list of
  // few matches takes one pass; the chunks that only counted are listed
  // again into their place once the list is made at its size. The lists
  // are refused before they are made where the counts pass the limit or
  // the budget.
  const std::size_t slots = 1 + set.alone.size();
  SetProgress progress(set.options.progress, 2 * slots, text.size(), SetProgress::Order::oneAfterAnother);
  std::vector<std::size_t> counts(set.patterns.size(), 0);
  const SetHandovers handovers(set, text, stops);
  const Chunks chunks(text.size(), set.threads);
  std::vector<std::size_t> perChunk;
  std::vector<std::vector<SetMatch>> kept;
  std::vector<char> relisted;  // by chunk: its matches counted, not kept
  if (set.pass->anyKeyed()) {
    perChunk.assign(chunks.count, 0);
    kept.resize(chunks.count);
    relisted.assign(chunks.count, 0);
    const std::size_t bound = std::min(kSetKeptMatches, set.memoryBudget / sizeof(SetMatch));
    ScratchPool pool;
    std::atomic<std::size_t> done{0}, keeping{0};
    parallelFor(
        chunks.count, threadsFor(set, chunks),
        [&](std::size_t k) {
          handovers.watch().checkpoint();
          const ScratchPool::Lease item(pool, counts.size());
          std::vector<SetMatch>& list = kept[k];
          ListSink sink(list, item->counts, bound);
          set.pass->run(text, chunks[k], sink, handovers, item->pass);
          perChunk[k] = sink.found;
          // Kept where the chunk's list and those kept before it stay
          // within the bound.
          const bool keeps = sink.keeps() &&
                             keeping.fetch_add(list.size(), std::memory_order_relaxed) + list.size() <= bound;
          if (keeps) {
            std::sort(list.begin(), list.end());
          } else {
            if (sink.keeps()) keeping.fetch_sub(list.size(), std::memory_order_relaxed);
            std::vector<SetMatch>().swap(list);
            relisted[k] = perChunk[k] > 0;
          }
          done.fetch_add(chunks[k].end - chunks[k].begin, std::memory_order_relaxed);
        },
        [&] { progress.report(0, done.load(std::memory_order_relaxed)); });
    for (const auto& item : pool.items())
      for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += item->counts[i];
    handovers.watch().checkpoint();
  }
  progress.report(0, text.size());
  // The patterns alone list their matches at once, as their Matchers list
  // them in one search; the set refuses as soon as they pass its bounds.
  const std::size_t most = std::min(set.options.matchLimit, set.memoryBudget / sizeof(SetMatch));
  std::vector<std::vector<Match>> alone(set.alone.size());
  {
    const SetProgress::Scope scope(&progress);
    progress.routePatterns(set.slotOf, 0);
    std::size_t listed = saturatingSum(counts);
    for (std::size_t a = 0; a < set.alone.size(); ++a) {
      alone[a] = set.matchers[set.alone[a]]->findAll(text, stop);
      counts[set.alone[a]] = alone[a].size();
      listed += alone[a].size();
      if (listed > most) throwTooManyMatches();
    }
  }
  const std::size_t total = saturatingSum(counts);
  if (total > most) throwTooManyMatches();

  std::vector<SetMatch> list(total);
  std::vector<std::size_t> at(perChunk.size() + 1, 0);
  for (std::size_t k = 0; k < perChunk.size(); ++k) at[k + 1] = at[k] + perChunk[k];
  const std::size_t keyed = at.back();
  if (keyed > 0) {
    ScratchPool pool;
    std::atomic<std::size_t> done{0};
    parallelFor(
        chunks.count, threadsFor(set, chunks),
        [&](std::size_t k) {
          const auto room = list.begin() + static_cast<std::ptrdiff_t>(at[k]);
          if (!relisted[k]) {
            std::copy(kept[k].begin(), kept[k].end(), room);
            std::vector<SetMatch>().swap(kept[k]);
          } else {
            handovers.watch().checkpoint();
            const ScratchPool::Lease item(pool, 0);
            RoomSink sink(list.data() + at[k], perChunk[k]);
            set.pass->run(text, chunks[k], sink, handovers, item->pass);
            if (sink.written != perChunk[k])
              throw std::logic_error("MatcherSet: a chunk found fewer matches than it counted");
            std::sort(room, room + static_cast<std::ptrdiff_t>(perChunk[k]));
          }
          done.fetch_add(chunks[k].end - chunks[k].begin, std::memory_order_relaxed);
        },
        [&] { progress.report(slots, done.load(std::memory_order_relaxed)); });
    handovers.watch().checkpoint();
  }
  progress.report(slots, text.size());
  std::size_t next = keyed;
  for (std::size_t a = 0; a < set.alone.size(); ++a) {
    for (const Match& m : alone[a]) list[next++] = {m.offset, m.length, set.alone[a]};
    std::vector<Match>().swap(alone[a]);
    progress.report(slots + 1 + a, text.size());
  }
  const auto middle = list.begin() + static_cast<std::ptrdiff_t>(keyed);
  if (middle != list.end()) {
    std::sort(middle, list.end());
    std::inplace_merge(list.begin(), middle, list.end());
  }
  progress.finish();
  return list;
}

SetCursor::SetCursor(std::shared_ptr<const SetState> set, std::string_view text, std::stop_token stop)
    : set_(std::move(set)),
      text_(text),
      stop_(std::move(stop)),
      progress_(set_->options.progress, 1 + set_->alone.size(), text.size(), SetProgress::Order::sideBySide),
      handovers_(*set_, text, SearchStop{set_->options.stop, stop_}) {
  if (set_->patterns.empty()) {
    searchNothing(*set_, text, stop_);
    return;
  }
  if (set_->options.stop.stop_requested() || stop_.stop_requested()) throwStopped();
  progress_.routePatterns(set_->slotOf, 0);
  walks_.reserve(set_->alone.size());
  for (const std::size_t index : set_->alone) {
    const SetProgress::Scope scope(&progress_);
    walks_.push_back(set_->matchers[index]->matches(text, stop_).begin());
    step(index, true);
  }
  stepKeyed();
}

void SetCursor::stepKeyed() {
  while (chunk_.empty()) {
    if (!set_->pass->anyKeyed() || searched_ >= text_.size()) {
      progress_.report(0, text_.size());
      return;
    }
    handovers_.watch().checkpoint();
    // A chunk for each thread, searched at once; their runs go into one
    // heap, which orders them by offset whatever their chunk.
    std::vector<StartRange> ranges;
    for (std::size_t at = searched_; at < text_.size() && ranges.size() < std::max(1u, set_->threads);
         at += kSetCursorChunk)
      ranges.push_back({at, std::min(text_.size(), at + kSetCursorChunk)});
    std::vector<std::vector<Run>> found(ranges.size());
    parallelFor(ranges.size(), static_cast<unsigned>(ranges.size()), [&](std::size_t k) {
      handovers_.watch().checkpoint();
      const ScratchPool::Lease item(scratch_, 0);
      RunSink<Run> sink(found[k]);
      set_->pass->run(text_, ranges[k], sink, handovers_, item->pass);
    });
    for (std::vector<Run>& runs : found) chunk_.insert(chunk_.end(), runs.begin(), runs.end());
    std::make_heap(chunk_.begin(), chunk_.end(), LaterRun{});
    searched_ = ranges.back().end;
    progress_.report(0, searched_);
  }
  // The first match of the first run goes out; the run stays for its next.
  std::pop_heap(chunk_.begin(), chunk_.end(), LaterRun{});
  Run& run = chunk_.back();
  heads_.push(run.next);
  if (run.next.length == run.last) {
    chunk_.pop_back();
  } else {
    ++run.next.length;
    std::push_heap(chunk_.begin(), chunk_.end(), LaterRun{});
  }
}

void SetCursor::step(std::size_t index, bool first) {
  if (set_->slotOf[index] == kNoSlot) {
    stepKeyed();
    return;
  }
  MatchRange::iterator& walk = walks_[set_->slotOf[index] - 1];
  if (!first) {
    const SetProgress::Scope scope(&progress_);
    ++walk;
  }
  if (walk == std::default_sentinel) return;
  heads_.push({walk->offset, walk->length, index});
}

bool SetCursor::next(SetMatch& match) {
  // The source of the match handed out last moves on only now, so that an
  // error of that source never loses a match.
  if (behind_) {
    behind_ = false;
    step(behindIndex_, false);
  }
  if (heads_.empty()) return false;
  if (set_->options.stop.stop_requested() || stop_.stop_requested()) throwStopped();
  if (handedOut_ == set_->options.matchLimit) throwTooManyMatches();
  match = heads_.top();
  heads_.pop();
  ++handedOut_;
  behind_ = true;
  behindIndex_ = match.pattern;
  return true;
}

}  // namespace gleaner::detail
