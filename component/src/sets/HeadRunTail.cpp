/*
 * Splits a plan around its single step of count 0 into the sets before it, its own set and the
 * sets after it, one set for each position, which at() then tests by index.
 */
#include "sets/HeadRunTail.h"

namespace gleaner::detail {

namespace {
constexpr std::int64_t kMostFixed = 64;  // positions of the head and of the tail
}

std::unique_ptr<const HeadRunTail> HeadRunTail::of(const SearchPlan& plan) {
  if (plan.neverMatches || plan.hasCharacterSteps()) return nullptr;
  auto walk = std::make_unique<HeadRunTail>();
  bool variable = false;
  for (const PlanStep& step : plan.steps) {
    if (step.count == 0) {
      if (variable) return nullptr;
      variable = true;
      walk->run_ = step.accepted;
      continue;
    }
    std::vector<TCharSet>& side = variable ? walk->tail_ : walk->head_;
    // The count is tested alone first, so that a huge one cannot overflow the sum.
    if (step.count > kMostFixed || static_cast<std::int64_t>(side.size()) + step.count > kMostFixed) return nullptr;
    side.insert(side.end(), static_cast<std::size_t>(step.count), step.accepted);
  }
  if (!variable) return nullptr;
  return walk;
}

}  // namespace gleaner::detail
