// Window search. The candidates of the required literal are found chunk by
// chunk on the preparation's threads; the windows are then made from them in
// order, each run of passing bytes scanned once however many occurrences
// share it. A run of starts looks its first window up by binary search.
#include "engines/WindowSearch.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "engines/LiveSearch.h"
#include "engines/LivePositions.h"
#include "engines/MovedReceiver.h"
#include "engines/SpanEngine.h"
#include "engines/WorkCounter.h"

namespace gleaner::detail {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Makes the window of each occurrence, in ascending order, remembering the
// run last found for each variable step.
class WindowMaker {
 public:
  WindowMaker(const Program& program, std::string_view text)
      : program_(program),
        bytes_(reinterpret_cast<const std::uint8_t*>(text.data())),
        length_(text.size()),
        backward_(program.steps().size()),
        forward_(program.steps().size()) {}

  // The furthest a match through the occurrence at q can reach either way,
  // cut at the ends of the text; such a match starts at q at the latest.
  Window at(std::size_t q) {
    const std::vector<ProgramStep>& steps = program_.steps();
    GLEANER_WORK(steps.size());
    std::size_t begin = q, end = q;
    for (std::size_t k = program_.requiredStep(); k-- > 0;) {
      const ProgramStep& step = steps[k];
      if (step.kind != StepKind::variable)
        begin -= std::min(begin, static_cast<std::size_t>(step.count));
      else
        begin = step.takesAll ? 0 : runStart(k, begin);
    }
    for (std::size_t k = program_.requiredStep(); k < steps.size(); ++k) {
      const ProgramStep& step = steps[k];
      if (step.kind != StepKind::variable)
        end += std::min(length_ - end, static_cast<std::size_t>(step.count));
      else
        end = step.takesAll ? length_ : runEnd(k, end);
    }
    return {begin, end, q + 1};
  }

 private:
  struct Run {
    std::size_t from = 1, to = 0;  // [from, to]: inside a run of passing bytes, or empty
  };

  std::size_t runStart(std::size_t k, std::size_t p) {
    Run& run = backward_[k];
    if (run.from <= p && p <= run.to) return run.from;
    const ScanSet& set = program_.set(program_.steps()[k].set);
    // Back from p, but never again over bytes already known to pass.
    const std::size_t floor = run.from <= run.to && run.to < p ? run.to : 0;
    std::size_t from = p;
    while (from > floor && set.member[bytes_[from - 1]]) --from;
    GLEANER_WORK(1 + p - from);
    if (from == floor && floor > 0) from = run.from;
    run = {from, p};
    return from;
  }
  std::size_t runEnd(std::size_t k, std::size_t p) {
    if (forward_[k].from <= p && p <= forward_[k].to) return forward_[k].to;
    const ScanSet& stops = program_.set(program_.steps()[k].stops);
    const std::size_t to = findFirstIn(stops, bytes_, p, length_);
    GLEANER_WORK(1 + (to - p) / 32);
    forward_[k] = {p, to};
    return to;
  }

  const Program& program_;
  const std::uint8_t* bytes_;
  std::size_t length_;
  std::vector<Run> backward_, forward_;
};

// The candidates of the literal at or after `from` and before `to`, while
// `room` lasts; false when it ran out.
bool candidates(const Literal& literal, const std::uint8_t* bytes, std::size_t length, std::size_t from,
                std::size_t to, std::vector<std::size_t>& out, std::atomic<std::ptrdiff_t>& room,
                WorkWatch* watch) {
  const std::size_t span = std::min<std::size_t>(literal.size(), 64);
  // The candidates before `to` need the bytes up to to + span - 1.
  for (std::size_t piece = from; piece < to; piece += kMiB) {
    if (watch) watch->checkpoint();
    const std::size_t pieceEnd = std::min(to, piece + kMiB);
    const std::size_t bound = std::min(length, pieceEnd + span - 1);
    for (std::size_t q = literal.nextCandidate(bytes, bound, piece); q < pieceEnd;
         q = literal.nextCandidate(bytes, bound, q + 1)) {
      out.push_back(q);
      if (room.fetch_sub(1, std::memory_order_relaxed) <= 0) return false;
    }
    GLEANER_WORK(1 + (pieceEnd - piece) / 32);
  }
  return true;
}

class NoWindows final : public PreparedText {
 public:
  void run(MatchReceiver&, StartRange) const override {}
};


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
    std::size_t sinceCheck = kMiB;
    for (; at != windows_.end() && at->begin < starts.end; ++at) {
      GLEANER_WORK(1);
      sinceCheck += at->end - at->begin;
      if (sinceCheck >= kMiB) {
        sinceCheck = 0;
        receiver.checkpoint();
      }
      // Never a start outside the range asked for, nor outside the window's own.
      const std::size_t from = std::max(starts.begin, at->begin);
      const std::size_t to = std::min(starts.end, at->startsEnd);
      if (from >= to) continue;
      const std::string_view window = text_.substr(at->begin, at->end - at->begin);
      const StartRange within{from - at->begin, to - at->begin};
      MovedReceiver moved(receiver, at->begin);
      if (window.size() <= tuning_.smallWindow) {
        span_.search(window, moved, within, scratch);
      } else if (at->begin < starts.begin || at->startsEnd > starts.end) {
        // Other runs take starts of this window too: prepared once for all.
        shared(static_cast<std::size_t>(at - windows_.begin()), receiver)->run(moved, within);
      } else if (program_.memoryFor(window.size()) <= tuning_.memoryCap) {
        if (!live) live = std::make_unique<LivePositions>(program_);
        if (live->build(window, &receiver)) live->run(moved, within);
      } else {
        prepareLive(program_, tuning_, window, {&receiver, nullptr})->run(moved, within);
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
                                               double budget) {
  const std::size_t length = text.size();
  const Literal* literal = program.required();
  if (!literal) {
    if (static_cast<double>(length) + kWindowCharge > budget) return std::nullopt;
    return std::vector<Window>{{0, length, length}};
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // Room for as many candidates as the budget pays for, and no more than
  // the memory cap holds.
  const double affordable = std::min(budget / kWindowCharge, static_cast<double>(std::max<std::size_t>(tuning.memoryCap / 2 / sizeof(std::size_t), 1024)));
  std::atomic<std::ptrdiff_t> room{static_cast<std::ptrdiff_t>(std::max(0.0, affordable))};
  const std::size_t chunk = std::max<std::size_t>(tuning.chunkSize, 1);
  const std::size_t chunks = (length + chunk - 1) / chunk;
  std::vector<std::vector<std::size_t>> found(chunks);
  std::atomic<bool> over{false};
  const auto job = [&](std::size_t c) {
    if (over.load(std::memory_order_relaxed)) return;
    if (!candidates(*literal, bytes, length, c * chunk, std::min(length, (c + 1) * chunk), found[c], room,
                    context.watch))
      over = true;
  };
  if (context.tasks && context.tasks->threads() > 1 && chunks > 1) {
    context.tasks->run(chunks, job);
  } else {
    for (std::size_t c = 0; c < chunks && !over; ++c) job(c);
  }
  if (over) return std::nullopt;
  // The windows in order, merged where they overlap.
  std::vector<Window> windows;
  WindowMaker maker(program, text);
  double cost = 0;
  std::size_t made = 0;
  for (std::vector<std::size_t>& list : found) {
    for (std::size_t q : list) {
      if (context.watch && ++made % 4096 == 0) context.watch->checkpoint();
      const Window w = maker.at(q);
      if (w.end == w.begin) continue;
      if (!windows.empty() && w.begin < windows.back().end) {
        cost += static_cast<double>(std::max(w.end, windows.back().end) - windows.back().end);
        windows.back().end = std::max(w.end, windows.back().end);
        windows.back().startsEnd = w.startsEnd;
      } else {
        cost += kWindowCharge + static_cast<double>(w.end - w.begin);
        windows.push_back(w);
      }
      if (cost > budget) return std::nullopt;
    }
    std::vector<std::size_t>().swap(list);
  }
  return windows;
}

std::unique_ptr<const PreparedText> prepareWindows(const Program& program, const SpanEngine& span,
                                                   const EngineTuning& tuning, std::string_view text,
                                                   std::vector<Window> windows, const PrepareContext& context) {
  if (windows.empty()) return std::make_unique<NoWindows>();
  const unsigned threads = context.tasks ? std::max(1u, context.tasks->threads()) : 1u;
  return std::make_unique<Windows>(program, span, tuning, text, std::move(windows), threads + std::size_t{1});
}

}  // namespace gleaner::detail
