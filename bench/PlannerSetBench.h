#pragma once

namespace gleaner::bench {

// Seeded random patterns over random texts, at sizes on both sides of the
// tuning's thresholds: the planner against the fastest engine run alone.
void registerPlannerSet();

}  // namespace gleaner::bench
