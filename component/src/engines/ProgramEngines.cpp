// The live and window engines, and the strategy's choice for one text.
#include "engines/ProgramEngines.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>

#include "engines/LiveSearch.h"
#include "engines/WindowSearch.h"

namespace gleaner::detail {
namespace {

class NoMatches final : public PreparedText {
 public:
  void run(MatchReceiver&, StartRange) const override {}
};

// The span engine over the whole text, a MiB of starts between checkpoints.
class SpanSlices final : public PreparedText {
 public:
  SpanSlices(const SpanEngine& span, std::string_view text) : span_(span), text_(text) {}
  void run(MatchReceiver& receiver, StartRange starts) const override {
    SpanEngine::Scratch scratch;
    runInSlices(receiver, starts, text_.size(),
                [&](StartRange slice) { return span_.search(text_, receiver, slice, scratch); });
  }

 private:
  const SpanEngine& span_;
  std::string_view text_;
};

// The span engine over the starts, a MiB of them between checkpoints,
// within a work limit per run; the starts left when it gives up go to the
// choice by cost, prepared once, by the first run that needs it, and so do
// the runs that begin afterwards.
class SpanFirst final : public PreparedText {
 public:
  SpanFirst(const SearchStrategy& strategy, const SpanEngine& span, std::string_view text,
            const PrepareContext& context)
      : strategy_(strategy), span_(span), text_(text), context_(context) {}

  void run(MatchReceiver& receiver, StartRange starts) const override {
    if (gaveUp_.load(std::memory_order_relaxed)) {
      fallback().run(receiver, starts);
      return;
    }
    const EngineTuning& tuning = strategy_.tuning();
    // The slack a small share of a short text, whose other ways cost little:
    // a twentieth of a scan of it, the most a try wastes before the windows'
    // own scan (three quarters made a*b over 64 KiB with no b scan it 1.6 times).
    const double slack =
        std::min(tuning.spanSlack, tuning.spanShare * static_cast<double>(text_.size()) / 256 + 256);
    SpanEngine::WorkLimit limit{slack, tuning.spanShare, tuning.spanStartCharge, tuning.spanScanCharge,
                                tuning.spanStepCharge};
    SpanEngine::Scratch scratch;
    std::optional<std::size_t> gaveUpAt;
    bool stopped = false;
    runInSlices(receiver, starts, text_.size(), [&](StartRange slice) {
      const std::optional<std::size_t> at = span_.searchWithin(text_, receiver, slice, scratch, limit);
      stopped = !at;
      if (at && *at < slice.end) gaveUpAt = *at;
      return at && !gaveUpAt;
    });
    if (stopped || !gaveUpAt) return;
    gaveUp_.store(true, std::memory_order_relaxed);
    fallback().run(receiver, {*gaveUpAt, starts.end});
  }

 private:
  // Prepared once, by whichever run gives up first. A lock rather than
  // std::call_once: glibc's wakes its waiters with a system call on every
  // first call, some 0.2 us beside a search of 64 KiB that takes 0.6.
  const PreparedText& fallback() const {
    if (const PreparedText* ready = ready_.load(std::memory_order_acquire)) return *ready;
    const std::lock_guard lock(preparing_);
    if (!fallback_) {
      fallback_ = strategy_.prepareByCost(text_, context_);
      ready_.store(fallback_.get(), std::memory_order_release);
    }
    return *fallback_;
  }

  const SearchStrategy& strategy_;
  const SpanEngine& span_;
  std::string_view text_;
  PrepareContext context_;
  mutable std::atomic<bool> gaveUp_{false};
  mutable std::mutex preparing_;
  mutable std::atomic<const PreparedText*> ready_{nullptr};
  mutable std::unique_ptr<const PreparedText> fallback_;
};

bool nothingToFind(const Program& program, std::string_view text) {
  return program.neverMatches() || program.steps().empty() ||
         program.minLength() > static_cast<std::int64_t>(text.size());
}

thread_local SearchStrategy::Choice lastChoiceMade = SearchStrategy::Choice::nothing;

}  // namespace

std::unique_ptr<const PreparedText> LiveEngine::prepare(std::string_view text, const PrepareContext& context) const {
  return prepareLive(program_, tuning_, text, context);
}

std::unique_ptr<const PreparedText> WindowEngine::prepare(std::string_view text,
                                                          const PrepareContext& context) const {
  if (nothingToFind(program_, text)) return std::make_unique<NoMatches>();
  auto windows = findWindows(program_, tuning_, text, context, std::numeric_limits<double>::infinity());
  // More candidates than the memory cap holds: the whole text is one window.
  if (!windows) windows = std::vector<Window>{{0, text.size(), text.size()}};
  return prepareWindows(program_, span_, tuning_, text, std::move(*windows), context);
}

std::unique_ptr<const PreparedText> SearchStrategy::prepare(std::string_view text,
                                                            const PrepareContext& context) const {
  lastChoiceMade = Choice::nothing;
  if (nothingToFind(program_, text)) return std::make_unique<NoMatches>();
  // Character steps: only the span engine decodes UTF-8 so far.
  if (plan_->hasCharacterSteps()) {
    lastChoiceMade = Choice::span;
    return span_.characterSteps()->prepare(text, context, tuning_.memoryCap);
  }
  // No other way costs less than the filter's one pass, however many match.
  if (runsAsAScan()) {
    lastChoiceMade = Choice::span;
    return std::make_unique<SpanSlices>(span_, text);
  }
  const Literal* literal = program_.required();
  if (literal && span_.filtered() && tuning_.spanShare > 0 &&
      span_.filterCommonness() <= literal->commonness() + tuning_.spanRarity) {
    lastChoiceMade = Choice::spanFirst;
    return std::make_unique<SpanFirst>(*this, span_, text, context);
  }
  return prepareByCost(text, context);
}

std::unique_ptr<const PreparedText> SearchStrategy::prepareByCost(std::string_view text,
                                                                  const PrepareContext& context) const {
  lastChoiceMade = Choice::nothing;
  if (program_.required()) {
    // The live positions' cost, about a quarter of a byte of scanning a byte
    // and step: windows that would cost more are given up on the way.
    const double live = static_cast<double>(program_.steps().size()) * static_cast<double>(text.size()) / 4;
    auto windows = findWindows(program_, tuning_, text, context, tuning_.windowShare * live);
    if (windows) {
      lastChoiceMade = windows->empty() ? Choice::nothing : Choice::windows;
      return prepareWindows(program_, span_, tuning_, text, std::move(*windows), context);
    }
  }
  // Matches of a few bytes at most: the span engine's walk from a start
  // never passes them.
  if (program_.maxLength() >= 0 && program_.maxLength() <= tuning_.shortMatch) {
    lastChoiceMade = Choice::span;
    return std::make_unique<SpanSlices>(span_, text);
  }
  lastChoiceMade = Choice::live;
  return prepareLive(program_, tuning_, text, context);
}

SearchStrategy::Choice SearchStrategy::lastChoice() noexcept { return lastChoiceMade; }

}  // namespace gleaner::detail
