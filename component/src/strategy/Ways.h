// The ways the planner chooses among, one for each engine of the table:
// each made over the parts its plan shares.
#pragma once

#include <memory>

#include "strategy/EngineTable.h"
#include "strategy/Way.h"

namespace gleaner::detail {

// The span engine: one pass where its start filter decides every match;
// sure where every match is short; else, with a required literal whose
// occurrences are not far rarer than the filter's starts, a try bounded by
// the tuning's work limit.
std::unique_ptr<const Way> makeSpanWay(const PlanParts& parts);
// Live positions, over the whole text or, past the memory cap, by blocks:
// sure, for any plan.
std::unique_ptr<const Way> makeLiveWay(const PlanParts& parts);
// The windows around the required literal's occurrences: a try that gives
// up, once it has found them, where they would cost more than a share of
// the live positions.
std::unique_ptr<const Way> makeWindowWay(const PlanParts& parts);

// What the live positions of `length` bytes cost: about a quarter of a
// byte of scanning for each byte and step.
ScanCost liveCost(const Program& program, std::size_t length) noexcept;

}  // namespace gleaner::detail
