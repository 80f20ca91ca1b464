// The visitor runs inside the engine's run: its exceptions pass out through
// the engine, and its false ends the run.
#include "search/VisitMatches.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "engines/MovedReceiver.h"
#include "scan/CheckpointPacer.h"
#include "search/OrderedPool.h"
#include "search/SearchDriver.h"
#include "search/SearchWatch.h"
#include "strategy/PaceChoice.h"

namespace gleaner::detail {
namespace {

// Seconds on a steady clock.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class Visiting final : public MatchReceiver {
 public:
  Visiting(BatchVisit visit, void* context, std::size_t limit, SearchWatch& watch)
      : visit_(visit), context_(context), limit_(limit), watch_(watch) {}

  // Where the next run goes on: lengths of `from.offset` up to `from.after`
  // were visited already.
  void resumeAt(Resume from) noexcept {
    from_ = from;
    visitedAt_ = 0;
  }
  // When the first batch after resumeAt was visited (0: none yet): the
  // lengths skipped before it are no part of the pace.
  double visitedAt() const noexcept { return visitedAt_; }
  // Asked every `every` batches of a run whether to end it there.
  void pauseWhen(std::function<bool()> due, std::size_t every = 1024) {
    pauseDue_ = std::move(due);
    pauseEvery_ = every;
  }

  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    if (!trimResumed(from_.offset, from_.after, offset, first, last)) return true;
    if (visitedAt_ == 0) visitedAt_ = now();
    watch_.checkStop();
    const std::size_t room = limit_ - handedOut_;
    if (room == 0) throwTooManyMatches();
    const bool cut = last - first + 1 > room;
    if (cut) last = first + room - 1;
    handedOut_ += last - first + 1;
    if (!visit_(context_, offset, first, last)) {
      ended = true;
      return false;
    }
    if (cut) throwTooManyMatches();
    last_ = {offset, last};
    ++batches_;
    if (pacer_.dueAfterBatch(last - first + 1)) watch_.checkpoint();
    if (batches_ % pauseEvery_ == 0 && pauseDue_ && pauseDue_()) {
      paused = true;
      return false;
    }
    return true;
  }
  void checkpoint() override { watch_.checkpoint(); }

  std::size_t batches() const noexcept { return batches_; }
  // Just after the last batch visited.
  Resume last() const noexcept { return last_; }

  bool ended = false;   // by the visitor
  bool paused = false;  // by pauseWhen

 private:
  BatchVisit visit_;
  void* context_;
  std::size_t limit_;
  SearchWatch& watch_;
  std::size_t handedOut_ = 0;
  std::size_t batches_ = 0;
  CheckpointPacer pacer_;
  Resume from_{~std::size_t{0}, 0};
  Resume last_;
  double visitedAt_ = 0;
  std::function<bool()> pauseDue_;
  std::size_t pauseEvery_ = 1024;
};

// What visiting batches cost the caller one way: its time per batch, over a
// window of batches.
struct Pace {
  double seconds = 0;
  std::size_t batches = 0;
  double perBatch() const noexcept { return batches ? seconds / static_cast<double>(batches) : 0; }
};

// forEach on several threads. The pool's threads run the starts ahead and
// the caller visits what they hand on; but where the matches cost less to
// find than to hand over (many of them, a visitor that does little), the
// caller visiting them is slower than one thread finding and visiting them
// itself. So the caller times both ways, a window of batches each, and runs
// the starts itself while that is the quicker way, going back to the pool
// when it is not; the first batches it always runs itself, as one thread
// would.
class ThreadedVisit {
 public:
  ThreadedVisit(const MatcherState& state, std::string_view text, const Schedule& schedule, SearchWatch& watch,
                BatchVisit visit, void* context)
      : schedule_(schedule),
        watch_(watch),
        tasks_(schedule.threads),
        starts_(text.size()),
        visiting_(visit, context, state.options.matchLimit, watch) {
    prepared_ = state.engine->prepare(text, {&watch_, &tasks_, true});
  }

  void run() {
    if (forced_) {
      while (runOwn(schedule_.alternateEvery, 0) && runPooled(schedule_.alternateEvery)) {
      }
      if (!visiting_.ended) watch_.finish(starts_);
      return;
    }
    // The first window: the caller's first chunk, or its first batches.
    std::size_t window = kFirstWindow;
    std::optional<Pace> pace = runOwn(window, 0);
    while (pace) {
      own_ = *pace;
      pace = runPooled(window);
      if (!pace) break;
      pooled_ = *pace;
      ++changes_;
      window *= 2;  // two ways of about the same pace take turns the less often
      pace = runOwn(window, PaceChoice::ownBudget(window, pooled_.perBatch()));
      window *= 2;
    }
    if (!visiting_.ended) watch_.finish(starts_);
  }

 private:
  static constexpr std::size_t kFirstWindow = PaceChoice::kFirstWindow;
  static constexpr std::size_t kPooledWindow = PaceChoice::kPooledWindow;

  // Runs the starts on the caller, a chunk at a time. With no `budget`, until
  // `window` batches were visited or the first chunk is done; with one, for
  // as long as each window of batches takes less. Their pace then, or
  // nothing at the end of the text.
  std::optional<Pace> runOwn(std::size_t window, double budget) {
    double begun = now();
    std::size_t first = visiting_.batches();
    // Whether to leave; a window visited within the budget begins another.
    const auto due = [&] {
      const std::size_t batches = visiting_.batches() - first;
      if (budget == 0) return batches >= window;
      begun = std::max(begun, visiting_.visitedAt());
      if (now() - begun > budget) return true;
      if (batches >= window) {
        begun = now();
        first = visiting_.batches();
      }
      return false;
    };
    visiting_.pauseWhen(due, forced_ ? 1 : 1024);
    const std::size_t chunk = std::max<std::size_t>(1, schedule_.chunkStarts);
    while (at_.offset < starts_) {
      watch_.checkStop();
      const std::size_t end = std::min(starts_, at_.offset + chunk);
      visiting_.resumeAt(at_);
      visiting_.paused = false;
      prepared_->run(visiting_, {at_.offset, end});
      if (visiting_.ended) return std::nullopt;
      if (visiting_.paused) {
        at_ = visiting_.last();
        return Pace{now() - std::max(begun, visiting_.visitedAt()), visiting_.batches() - first};
      }
      at_ = {end, 0};
      watch_.done(end - reportedTo_);
      reportedTo_ = end;
      watch_.report();
      if (at_.offset < starts_ && (budget == 0 || due()))
        return Pace{now() - std::max(begun, visiting_.visitedAt()), std::max<std::size_t>(1, visiting_.batches() - first)};
    }
    return std::nullopt;
  }

  // Visits what the pool's threads hand on, window after window, until one
  // takes longer than the caller's own runs did (its pace; the pool is then
  // left), or to the end of the text (nothing).
  std::optional<Pace> runPooled(std::size_t window) {
    watch_.done(at_.offset - reportedTo_);
    reportedTo_ = at_.offset;
    OrderedPool pool(*prepared_, at_, starts_, schedule_, watch_);
    // Timed from the first block on: the threads' waking is no part of it.
    double begun = 0;
    std::size_t first = 0;
    visiting_.pauseWhen({});
    visiting_.resumeAt({~std::size_t{0}, 0});
    for (std::vector<Batch> block; pool.take(block);) {
      if (begun == 0) {
        begun = now();
        first = visiting_.batches();
      }
      for (const Batch& batch : block)
        if (!visiting_.onMatches(batch.offset, batch.first, batch.last)) return std::nullopt;
      if (visiting_.batches() - first < (forced_ ? window : std::max(window, kPooledWindow))) continue;
      const Pace pace{now() - begun, visiting_.batches() - first};
      if (forced_ || PaceChoice::leavesPool(pace.perBatch(), own_.perBatch(), changes_)) {
        reportedTo_ = pool.handedOnTo();
        at_ = visiting_.last();
        if (at_.offset < reportedTo_) at_ = {reportedTo_, 0};
        return pace;
      }
      begun = now();
      first = visiting_.batches();
    }
    at_ = {starts_, 0};
    reportedTo_ = starts_;
    return std::nullopt;
  }

  const Schedule& schedule_;
  SearchWatch& watch_;
  SearchTasks tasks_;  // the prepared text may use them while it lives
  std::size_t starts_;
  std::unique_ptr<const PreparedText> prepared_;
  Visiting visiting_;
  Resume at_;                    // where the starts not visited yet begin
  std::size_t reportedTo_ = 0;   // the starts told to the progress as done
  Pace own_, pooled_;            // the last window of each way
  std::size_t changes_ = 0;
  bool forced_ = schedule_.alternateEvery > 0;
};

}  // namespace

void visitMatches(const std::shared_ptr<const MatcherState>& state, std::string_view text,
                  const Schedule& schedule, std::stop_token stop, BatchVisit visit, void* context) {
  SearchWatch watch({state->options.stop, std::move(stop)}, state->options.progress, text.size());
  watch.checkStop();
  if (schedule.threads > 1 && !text.empty()) {
    ThreadedVisit(*state, text, schedule, watch, visit, context).run();
    return;
  }
  if (!text.empty()) {
    const auto prepared = state->engine->prepare(text, {&watch, nullptr, true});
    Visiting visiting(visit, context, state->options.matchLimit, watch);
    const std::size_t chunk = std::max<std::size_t>(1, schedule.chunkStarts);
    for (std::size_t begin = 0; begin < text.size(); begin += chunk) {
      watch.checkStop();
      const std::size_t end = std::min(text.size(), begin + chunk);
      prepared->run(visiting, {begin, end});
      if (visiting.ended) return;
      watch.done(end - begin);
      watch.report();
    }
  }
  watch.finish(text.size());
}

}  // namespace gleaner::detail
