#include "strategy/CountChoice.h"

#include <algorithm>

namespace gleaner::detail {
namespace {

constexpr std::size_t kKeptBesideAScan = 16 << 10;

}  // namespace

std::unique_ptr<const GroupCounter> makeCounterFor(const SearchPlan& plan) {
  // The group count's automaton takes a byte a move and starts anywhere: a
  // plan with character steps, whose starts and moves follow the
  // characters, is counted from its matches.
  if (plan.maxLength >= 0 || plan.hasCharacterSteps()) return nullptr;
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
