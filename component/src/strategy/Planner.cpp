// The planner's chain. A try that gives up during its preparation (windows
// that found the literal's occurrences too many) has shown the text dense
// for the tries ranked after it as well: the sure way runs. One that gives
// up during a run hands the starts left, and the runs that begin
// afterwards, to the rest of the chain (RestOfChain).
#include "strategy/Planner.h"

#include <utility>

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

const PreparedText& RestOfChain::get() const {
  // Prepared once, by whichever run gives up first. A lock rather than
  // std::call_once: glibc's wakes its waiters with a system call on every
  // first call, some 0.2 us beside a search of 64 KiB that takes 0.6.
  if (const PreparedText* ready = ready_.load(std::memory_order_acquire)) return *ready;
  const std::lock_guard lock(preparing_);
  if (!prepared_) {
    prepared_ = next_.chain->prepareFrom(text_, context_, next_.from);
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

Planner::Ranking Planner::rank(const TextShape& shape) const {
  Ranking ranking;
  std::optional<Ranked> sure;
  for (const auto& way : ways_) {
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
                                                          std::size_t from) const {
  lastChoiceMade = Choice::nothing;
  const TextShape shape{text.size()};
  for (std::size_t k = from; k < ranking_.size; ++k) {
    const Ranked& r = ranking_.ways[k];
    if (!r.offer.tries()) {
      auto prepared = r.way->prepare(text, context, kNoBound, {});
      lastChoiceMade = choiceOf(r, *prepared);
      return prepared;
    }
    const ScanCost bound = r.way->offer(shape)->bound;
    if (auto prepared = r.way->prepare(text, context, bound, {this, k + 1})) {
      lastChoiceMade = choiceOf(r, *prepared);
      return prepared;
    }
    // Shown too dense during its preparation, for the tries after it too:
    // the sure way.
    k = ranking_.size - 2;
  }
  return std::make_unique<NoMatches>();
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
      if (auto look = way->prepareEarly(text, context, sure.way->offer({text.size()})->estimate, {this, 0})) {
        lastChoiceMade = Choice::spanFirst;
        return look;
      }
  return prepareFrom(text, context, 0);
}

Planner::Choice Planner::lastChoice() noexcept { return lastChoiceMade; }

}  // namespace gleaner::detail
