#include "strategy/CountChoice.h"

#include <algorithm>

namespace gleaner::detail {
namespace {

constexpr std::size_t kProbedText = std::size_t{4} << 20;
constexpr std::size_t kProbeShare = 128;
constexpr std::size_t kLongestProbe = std::size_t{512} << 10;
constexpr std::size_t kShortestProbe = std::size_t{128} << 10;
constexpr std::size_t kKeptBesideAScan = 16 << 10;
// How far past the switch a probe's projection must lie for the count to
// go to groups at once: a count that lists goes over on the way, within its
// first chunks, once the matches do pass the switch, and never starts over.
constexpr double kAtOnceMargin = 2;

}  // namespace

std::unique_ptr<const GroupCounter> makeCounterFor(const SearchPlan& plan) {
  // The group count's automaton takes a byte a move and starts anywhere: a
  // plan with character steps, whose starts and moves follow the
  // characters, is counted from its matches.
  if (plan.maxLength >= 0 || plan.hasCharacterSteps()) return nullptr;
  return GroupCounter::make(plan);
}

bool countsByGroupsAtOnce(const GroupCounter& counter, std::string_view text, const GroupCounter::Context& context) {
  if (text.size() < kProbedText) return false;
  const std::size_t probed = std::clamp(text.size() / kProbeShare, kShortestProbe, kLongestProbe);
  // The projection takes the pace at the probe's end for the rest of the
  // text (ab*[c]cc over random a-d text projects 1.0 a 128 bytes from 512
  // KiB, against 0.67 found): hence the margin, and the probe's own limits,
  // past which it gives up and the count lists.
  GroupCounter::Context probing = context;
  probing.limits = &kProbeLimits;
  double steps = 0;
  const double density = counter.projectedDensity(text, probed, probing, 1.0 / kStartsPerListedMatch, &steps);
  return density * kStartsPerListedMatch >= kAtOnceMargin && steps <= kProbeStepsPerMatch;
}

std::size_t matchesKeptWhileCounting(const Engine& engine, std::size_t standard) noexcept {
  // The one pass over characters ("e?t") walks the starts whose match may
  // take a character beyond ASCII, and writes its matches start by start:
  // a second pass costs more than a scan.
  if (engine.plan().hasCharacterSteps()) return standard;
  return engine.runsAsAScan() ? kKeptBesideAScan : standard;
}

}  // namespace gleaner::detail
