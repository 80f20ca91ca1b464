// Window search. The candidates of the required literal are found, and their
// windows made, chunk by chunk on the preparation's threads, each chunk's
// scans bounded by its neighbours; the chunks' windows are then merged in
// order, and those whose runs reach further made there by one maker, so that
// a run of passing bytes is scanned a bounded number of times however many
// occurrences share it. A run of starts looks its first window up by binary
// search.
#include "engines/windows/WindowSearch.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "engines/live/LiveSearch.h"
#include "engines/live/LivePositions.h"
#include "engines/MovedReceiver.h"
#include "engines/span/SpanEngine.h"
#include "engines/windows/WindowMaker.h"
#include "scan/CheckpointPacer.h"
#include "scan/WorkCounter.h"
#include "strategy/StretchChoice.h"

namespace gleaner::detail {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Candidates a chunk takes from the shared room at once, so that threads
// seldom meet on its line.
constexpr std::ptrdiff_t kRoomGrant = 16384;

// Takes up to kRoomGrant candidates' room from `room`; what it got.
std::ptrdiff_t grantFrom(std::atomic<std::ptrdiff_t>& room) {
  std::ptrdiff_t left = room.load(std::memory_order_relaxed);
  while (left > 0 && !room.compare_exchange_weak(left, left - std::min(left, kRoomGrant),
                                                 std::memory_order_relaxed)) {
  }
  return std::max<std::ptrdiff_t>(0, std::min(left, kRoomGrant));
}

// Calls take(q) for each candidate of the literal at or after `from` and
// before `to`, in order, while `room` lasts and take returns true; false
// when either ran out.
template <class Take>
bool forEachCandidate(const Literal& literal, const std::uint8_t* bytes, std::size_t length, std::size_t from,
                      std::size_t to, std::atomic<std::ptrdiff_t>& room, WorkWatch* watch, Take take) {
  const std::size_t span = std::min<std::size_t>(literal.size(), 64);
  // Room taken and not used goes back when the chunk ends, however it ends.
  struct Grant {
    std::atomic<std::ptrdiff_t>& room;
    std::ptrdiff_t left = 0;
    ~Grant() {
      if (left > 0) room.fetch_add(left, std::memory_order_relaxed);
    }
  } grant{room};
  // The candidates before `to` need the bytes up to to + span - 1.
  for (std::size_t piece = from; piece < to; piece += kMiB) {
    if (watch) watch->checkpoint();
    const std::size_t pieceEnd = std::min(to, piece + kMiB);
    const std::size_t bound = std::min(length, pieceEnd + span - 1);
    for (std::size_t q = literal.nextCandidate(bytes, bound, piece); q < pieceEnd;
         q = literal.nextCandidate(bytes, bound, q + 1)) {
      if (grant.left == 0 && (grant.left = grantFrom(room)) == 0) return false;
      --grant.left;
      if (!take(q)) return false;
    }
    GLEANER_WORK(1 + (pieceEnd - piece) / 32);
  }
  return true;
}

// A window of one chunk's candidates, merged with the chunk's windows it
// overlaps; or, when open, empty at its candidate, for the whole text's
// maker to make (windows of no bytes are dropped, so none is empty else).
Window openAt(std::size_t q) { return {q, q, q + 1}; }
bool isOpen(const Window& w) { return w.begin == w.end; }

double costOf(const Window& w) { return kWindowCharge + static_cast<double>(w.end - w.begin); }

// The windows of the candidates in [from, to), made by a maker that reads a
// chunk's length either side at most. Windows of a chunk merge with those of
// others only through its first and last: the cost of the others, added to
// `settled`, is a part of the cost of the text's windows. False when that
// passes `budget` or the room for candidates ran out.
bool chunkWindows(const Program& program, std::string_view text, std::size_t from, std::size_t to,
                  std::size_t reach, std::atomic<std::ptrdiff_t>& room, std::atomic<double>& settled,
                  double budget, WorkWatch* watch, std::vector<Window>& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // Made at the first candidate: most chunks of a search that finds nothing have none.
  std::optional<WindowMaker> maker;
  std::size_t made = 0;
  // Costs settled here and not yet added to `settled`, and its sum last seen
  // with them: added in batches, so that the threads seldom share its line.
  double pending = 0, seen = 0;
  return forEachCandidate(*program.required(), bytes, text.size(), from, to, room, watch, [&](std::size_t q) {
    if (++made % 4096 == 0) {
      if (watch) watch->checkpoint();
      seen = settled.fetch_add(pending, std::memory_order_relaxed) + pending;
      pending = 0;
    }
    if (!maker) maker.emplace(program, text, from - std::min(from, reach), to + reach);
    const std::optional<Window> w = maker->at(q);
    if (!w) {
      out.push_back(openAt(q));
      return true;
    }
    if (w->end == w->begin) return true;
    if (!out.empty() && !isOpen(out.back()) && w->begin < out.back().end) {
      out.back().end = std::max(w->end, out.back().end);
      out.back().startsEnd = w->startsEnd;
      return true;
    }
    // The last window is now final, unless it is the chunk's first or one
    // beside an open one.
    if (out.size() >= 2 && !isOpen(out.back()) && !isOpen(out[out.size() - 2])) {
      pending += costOf(out.back());
      if (seen + pending > budget) return false;
    }
    out.push_back(*w);
    return true;
  });
}


class Windows final : public PreparedText {
 public:
  Windows(const Program& program, const SpanEngine& span, const EngineTuning& tuning, std::string_view text,
          std::vector<Window> windows, std::size_t slots)
      : program_(program), span_(span), tuning_(tuning), text_(text), windows_(std::move(windows)), slots_(slots) {}

  void run(MatchReceiver& receiver, StartRange starts) const override {
    // The first window whose starts reach into the range.
    auto at = std::upper_bound(windows_.begin(), windows_.end(), starts.begin,
                               [](std::size_t begin, const Window& w) { return begin < w.startsEnd; });
    std::unique_ptr<LivePositions> live;
    SpanEngine::Scratch scratch;
    CheckpointPacer pacer(CheckpointPacer::kMiB, true);
    for (; at != windows_.end() && at->begin < starts.end; ++at) {
      GLEANER_WORK(1);
      if (pacer.due(at->end - at->begin)) receiver.checkpoint();
      // Never a start outside the range asked for, nor outside the window's own.
      const std::size_t from = std::max(starts.begin, at->begin);
      const std::size_t to = std::min(starts.end, at->startsEnd);
      if (from >= to) continue;
      const std::string_view window = text_.substr(at->begin, at->end - at->begin);
      const StartRange within{from - at->begin, to - at->begin};
      MovedReceiver moved(receiver, at->begin);
      const bool sharedWithOtherRuns = at->begin < starts.begin || at->startsEnd > starts.end;
      switch (windowRun(program_, tuning_, window.size(), sharedWithOtherRuns)) {
        case WindowRun::span:
          span_.search(window, moved, within, scratch);
          break;
        case WindowRun::shared:
          shared(static_cast<std::size_t>(at - windows_.begin()), receiver)->run(moved, within);
          break;
        case WindowRun::live:
          if (!live) live = std::make_unique<LivePositions>(program_);
          if (live->build(window, &receiver)) live->run(moved, within);
          break;
        case WindowRun::layout:
          prepareLive(program_, tuning_, window, {&receiver, nullptr})->run(moved, within);
          break;
      }
      if (moved.stopped()) return;
    }
  }

 private:
  // The prepared window `index`, from a cache of the last few.
  std::shared_ptr<const PreparedText> shared(std::size_t index, WorkWatch& watch) const {
    {
      const std::lock_guard lock(mutex_);
      for (const auto& [at, prepared] : cache_)
        if (at == index) return prepared;
    }
    const Window& w = windows_[index];
    std::shared_ptr<const PreparedText> prepared =
        prepareLive(program_, tuning_, text_.substr(w.begin, w.end - w.begin), {&watch, nullptr});
    const std::lock_guard lock(mutex_);
    if (cache_.size() >= slots_) cache_.erase(cache_.begin());
    cache_.emplace_back(index, prepared);
    return prepared;
  }

  const Program& program_;
  const SpanEngine& span_;
  EngineTuning tuning_;
  std::string_view text_;
  std::vector<Window> windows_;
  std::size_t slots_;
  mutable std::mutex mutex_;
  mutable std::vector<std::pair<std::size_t, std::shared_ptr<const PreparedText>>> cache_;
};

}  // namespace

std::optional<std::vector<Window>> findWindows(const Program& program, const EngineTuning& tuning,
                                               std::string_view text, const PrepareContext& context,
                                               double budget, std::size_t* candidates) {
  const std::size_t length = text.size();
  const Literal* literal = program.required();
  if (!literal) {
    if (static_cast<double>(length) + kWindowCharge > budget) return std::nullopt;
    return std::vector<Window>{{0, length, length}};
  }
  // Room for as many candidates as the budget pays for, and no more than
  // the memory cap holds.
  const double affordable = std::min(budget / kWindowCharge, static_cast<double>(std::max<std::size_t>(tuning.memoryCap / 2 / sizeof(std::size_t), 1024)));
  const auto granted = static_cast<std::ptrdiff_t>(std::max(0.0, affordable));
  std::atomic<std::ptrdiff_t> room{granted};
  std::atomic<double> settled{0};
  const std::size_t chunk = std::max<std::size_t>(tuning.chunkSize, 1);
  const std::size_t chunks = (length + chunk - 1) / chunk;
  std::vector<std::vector<Window>> found(chunks);
  std::atomic<bool> over{false};
  const auto job = [&](std::size_t c) {
    if (over.load(std::memory_order_relaxed)) return;
    // Made in a vector of this thread's own: neighbouring chunks' vectors
    // share cache lines, and their threads would write them at every window.
    std::vector<Window> windows;
    if (!chunkWindows(program, text, c * chunk, std::min(length, (c + 1) * chunk), chunk, room, settled, budget,
                      context.watch, windows))
      over = true;
    found[c] = std::move(windows);
  };
  if (context.tasks && context.tasks->threads() > 1 && chunks > 1) {
    context.tasks->run(chunks, job);
  } else {
    for (std::size_t c = 0; c < chunks && !over; ++c) job(c);
  }
  if (over) {
    if (candidates) *candidates = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, granted - room.load()));
    return std::nullopt;
  }
  // The chunks' windows in order, merged where they overlap; the open ones
  // made by one maker, whose runs span chunks.
  std::vector<Window> windows;
  std::size_t pieces = 0;
  for (const std::vector<Window>& list : found) pieces += list.size();
  if (pieces == 0) return windows;
  windows.reserve(pieces);
  WindowMaker maker(program, text);
  double cost = 0;
  CheckpointPacer pacer;
  for (std::vector<Window>& list : found) {
    for (const Window& piece : list) {
      if (context.watch && pacer.dueAfterBatch(0)) context.watch->checkpoint();
      const Window w = isOpen(piece) ? *maker.at(piece.begin) : piece;
      if (w.end == w.begin) continue;
      if (!windows.empty() && w.begin < windows.back().end) {
        cost += static_cast<double>(std::max(w.end, windows.back().end) - windows.back().end);
        windows.back().end = std::max(w.end, windows.back().end);
        windows.back().startsEnd = w.startsEnd;
      } else {
        cost += costOf(w);
        windows.push_back(w);
      }
      if (cost > budget) return std::nullopt;
    }
    std::vector<Window>().swap(list);
  }
  return windows;
}

std::unique_ptr<const PreparedText> prepareWindows(const Program& program, const SpanEngine& span,
                                                   const EngineTuning& tuning, std::string_view text,
                                                   std::vector<Window> windows, const PrepareContext& context) {
  if (windows.empty()) return std::make_unique<NoMatches>();
  const unsigned threads = context.tasks ? std::max(1u, context.tasks->threads()) : 1u;
  return std::make_unique<Windows>(program, span, tuning, text, std::move(windows), threads + std::size_t{1});
}

}  // namespace gleaner::detail
