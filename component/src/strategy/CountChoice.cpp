#include "strategy/CountChoice.h"

#include <algorithm>

namespace gleaner::detail {
namespace {

constexpr std::size_t kProbedText = std::size_t{4} << 20;
constexpr std::size_t kProbeShare = 128;
constexpr std::size_t kLongestProbe = std::size_t{512} << 10;
constexpr std::size_t kKeptBesideAScan = 16 << 10;

}  // namespace

std::unique_ptr<const GroupCounter> makeCounterFor(const SearchPlan& plan) {
  if (plan.maxLength >= 0) return nullptr;
  return GroupCounter::make(plan);
}

bool countsByGroupsAtOnce(const GroupCounter& counter, std::string_view text, const GroupCounter::Context& context) {
  if (text.size() < kProbedText) return false;
  const double density = counter.projectedDensity(text, std::min(kLongestProbe, text.size() / kProbeShare), context,
                                                   1.0 / kStartsPerListedMatch);
  return density * kStartsPerListedMatch >= 1;
}

std::size_t matchesKeptWhileCounting(const Engine& engine, std::size_t standard) noexcept {
  return engine.runsAsAScan() ? kKeptBesideAScan : standard;
}

}  // namespace gleaner::detail
