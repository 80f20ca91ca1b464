// The group count's way: the probe that measures a long text's start, and
// its offer from what the probe showed.
#include "strategy/GroupWay.h"

#include <algorithm>

#include "strategy/CountChoice.h"
#include "strategy/EngineTable.h"

namespace gleaner::detail {
namespace {

constexpr std::size_t kProbedText = std::size_t{4} << 20;
constexpr std::size_t kProbeShare = 128;
constexpr std::size_t kLongestProbe = std::size_t{512} << 10;
constexpr std::size_t kShortestProbe = std::size_t{128} << 10;

}  // namespace

std::unique_ptr<const GroupWay> GroupWay::make(const SearchPlan& plan) {
  auto counter = makeCounterFor(plan);
  return counter ? std::make_unique<GroupWay>(std::move(counter)) : nullptr;
}

EngineKind GroupWay::kind() const noexcept { return EngineKind::groups; }

TextShape GroupWay::probe(std::string_view text, const GroupCounter::Context& context) const {
  TextShape shown{text.size()};
  if (text.size() < kProbedText) return shown;
  const std::size_t probed = std::clamp(text.size() / kProbeShare, kShortestProbe, kLongestProbe);
  // The projection takes the pace at the probe's end for the rest of the
  // text (ab*[c]cc over random a-d text projects 1.0 a 128 bytes from 512
  // KiB, against 0.67 found): hence the margin the choice asks, and the
  // probe's own limits, past which it gives up and the count lists.
  GroupCounter::Context probing = context;
  probing.limits = &kProbeLimits;
  double steps = 0;
  const double density = counter_->projectedDensity(text, probed, probing, 1.0 / kStartsPerListedMatch, &steps);
  if (density <= 0) return shown;
  shown.matchesPerByte = density;
  shown.groupStepsPerMatch = steps;
  return shown;
}

std::optional<Offer> GroupWay::offer(const TextShape& shape) const {
  if (shape.matchesPerByte < 0 || shape.groupStepsPerMatch > kProbeStepsPerMatch) return std::nullopt;
  const double groupsAlive = 1 + shape.groupStepsPerMatch * shape.matchesPerByte;
  return Offer{static_cast<double>(shape.left()) * groupsAlive * kGroupPassPerByte};
}

}  // namespace gleaner::detail
