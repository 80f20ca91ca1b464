#include "strategy/CountChoice.h"

#include <algorithm>

namespace gleaner::detail {
namespace {

constexpr std::size_t kKeptBesideAScan = 16 << 10;

}  // namespace

std::unique_ptr<const GroupCounter> makeCounterFor(const SearchPlan& plan) {
  // A plan with character steps is counted over its characters' classes.
  if (plan.maxLength >= 0) return nullptr;
  return GroupCounter::make(plan);
}

std::size_t matchesKeptWhileCounting(const Engine& engine, std::size_t standard) noexcept {
  // The one pass over characters ("e?t") walks the starts whose match may
  // take a character beyond ASCII, and writes its matches start by start:
  // a second pass costs more than a scan.
  if (engine.plan().hasCharacterSteps()) return standard;
  return engine.runsAsAScan() ? kKeptBesideAScan : standard;
}

}  // namespace gleaner::detail
