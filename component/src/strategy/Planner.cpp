// The planner's chain. A try that gives up says what it measured of the
// text (the starts its filter passed, the literal's candidates), and the
// ways that have not run are ranked again for it before the next is
// prepared: during its preparation (windows that found the literal's
// candidates too many), at once; during a run (the span engine's try),
// with the starts left and the runs that begin afterwards (RestOfChain).
#include "strategy/Planner.h"

#include <utility>

#include "strategy/CountChoice.h"

namespace gleaner::detail {
namespace {

thread_local Planner::Choice lastChoiceMade = Planner::Choice::nothing;

Planner::Choice choiceOf(const Planner::Ranked& r, const PreparedText& prepared) {
  if (prepared.findsNothing()) return Planner::Choice::nothing;
  switch (r.way->kind()) {
    case EngineKind::span:
      return r.offer.tries() ? Planner::Choice::spanFirst : Planner::Choice::span;
    case EngineKind::windows:
      return Planner::Choice::windows;
    default:
      return Planner::Choice::live;
  }
}

}  // namespace

void RestOfChain::tell(const TextShape& shown) const {
  const std::lock_guard lock(preparing_);
  if (told_) return;
  told_ = true;
  shown_ = shown;
}

const PreparedText& RestOfChain::get() const {
  // Prepared once, by whichever run gives up first. A lock rather than
  // std::call_once: glibc's wakes its waiters with a system call on every
  // first call, some 0.2 us beside a search of 64 KiB that takes 0.6.
  if (const PreparedText* ready = ready_.load(std::memory_order_acquire)) return *ready;
  const std::lock_guard lock(preparing_);
  if (!prepared_) {
    prepared_ = next_.chain->prepareFrom(text_, context_, shown_, next_.tried);
    ready_.store(prepared_.get(), std::memory_order_release);
  }
  return *prepared_;
}

Planner::Planner(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning, std::optional<EngineKind> only)
    : Engine(plan), parts_(plan, tuning), alone_(only.has_value()) {
  for (const EngineRow& row : engineTable())
    if (row.makeWay && (!only || row.kind == *only)) ways_.push_back(row.makeWay(parts_));
  // Every estimate is a cost per byte of the plan's priors, the same
  // for every text: the order is made once.
  ranking_ = rank({std::size_t{1} << 20});
  runsAsAScan_ = !alone_ && ranking_.size == 1 && ranking_.ways[0].offer.onePass;
}

Planner::Ranking Planner::rank(const TextShape& shape, std::uint32_t tried) const {
  Ranking ranking;
  std::optional<Ranked> sure;
  for (const auto& way : ways_) {
    if (tried & bitOf(way->kind())) continue;
    const std::optional<Offer> offer = way->offer(shape);
    if (!offer) continue;
    if (offer->tries())
      ranking.ways[ranking.size++] = {way.get(), *offer};
    else if (!sure || offer->estimate < sure->offer.estimate)
      sure = Ranked{way.get(), *offer};
  }
  // Nothing is cheaper than one pass, and no try is worth its risk beside it.
  if (sure && sure->offer.onePass) ranking.size = 0;
  // A few ways: sorted in place, ties in the table's order, without the
  // buffer std::stable_sort would allocate for every text.
  for (std::size_t i = 1; i < ranking.size; ++i)
    for (std::size_t j = i; j > 0 && ranking.ways[j].offer.estimate < ranking.ways[j - 1].offer.estimate; --j)
      std::swap(ranking.ways[j], ranking.ways[j - 1]);
  if (sure) ranking.ways[ranking.size++] = *sure;
  return ranking;
}

std::unique_ptr<const PreparedText> Planner::prepareFrom(std::string_view text, const PrepareContext& context,
                                                          const TextShape& shown, std::uint32_t tried) const {
  lastChoiceMade = Choice::nothing;
  TextShape shape = shown;
  shape.length = text.size();
  for (;;) {
    // Nothing measured and nothing tried: the plan's own order, made once.
    const Ranking ranking = tried == 0 && !shape.measured() ? ranking_ : rank(shape, tried);
    const Ranked& r = ranking.ways[0];
    if (!r.offer.tries()) {
      auto prepared = r.way->prepare(text, context, kNoBound, {});
      lastChoiceMade = choiceOf(r, *prepared);
      return prepared;
    }
    const ScanCost bound = r.way->offer(shape)->bound;
    tried |= bitOf(r.way->kind());
    if (auto prepared = r.way->prepare(text, context, bound, {this, tried, &shape})) {
      lastChoiceMade = choiceOf(r, *prepared);
      return prepared;
    }
    // Given up during its preparation: the rest ranked for what it measured.
  }
}

std::unique_ptr<const PreparedText> Planner::prepare(std::string_view text, const PrepareContext& context) const {
  lastChoiceMade = Choice::nothing;
  if (parts_.program.findsNothingIn(text.size())) return std::make_unique<NoMatches>();
  if (alone_) return ways_.front()->prepare(text, context, kNoBound, {});
  // A caller that takes the matches as they come gets the first before the
  // whole text is prepared: a short look first where the chain begins with
  // a way that prepares it, which may spend up to the sure way's estimate
  // before its first match (the search then costs at most about twice as
  // much as that way).
  const Ranked& first = ranking_.ways[0];
  const Ranked& sure = ranking_.ways[ranking_.size - 1];
  if (context.early && !first.offer.onePass && !(first.offer.tries() && first.way->kind() == EngineKind::span))
    for (const auto& way : ways_)
      if (auto look = way->prepareEarly(text, context, sure.way->offer({text.size()})->estimate, {this})) {
        lastChoiceMade = Choice::spanFirst;
        return look;
      }
  return prepareFrom(text, context, {text.size()}, 0);
}

bool Planner::countsByGroups(const Way& groups, const TextShape& shown) {
  const std::optional<Offer> offer = groups.offer(shown);
  if (!offer) return false;
  const double listing = shown.matchesPerByte * static_cast<double>(shown.left()) * kListedMatchCost;
  return offer->estimate * kAtOnceMargin <= listing;
}

Planner::Choice Planner::lastChoice() noexcept { return lastChoiceMade; }

}  // namespace gleaner::detail
