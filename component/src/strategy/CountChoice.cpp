#include "strategy/CountChoice.h"

#include <algorithm>

namespace gleaner::detail {
namespace {

constexpr std::size_t kKeptBesideAScan = 16 << 10;

}  // namespace

std::unique_ptr<const GroupCounter> makeCounterFor(const SearchPlan& plan) {
  // The group count walks bytes: a plan with character steps is counted from its matches.
  if (plan.maxLength >= 0 || plan.hasCharacterSteps()) return nullptr;
  return GroupCounter::make(plan);
}

std::size_t matchesKeptWhileCounting(const Engine& engine, std::size_t standard) noexcept {
  return engine.runsAsAScan() ? kKeptBesideAScan : standard;
}

}  // namespace gleaner::detail
