/*
 * Turns an engine kind into an engine by a table of factory functions, which the planner also
 * walks to collect the ways it chooses from. makeEngine looks the row up, calls its factory, and
 * wraps the result in a LineEndFilter where the plan is searched within lines.
 */
#include "strategy/EngineTable.h"

#include <iterator>

#include "engines/lines/LineEndFilter.h"
#include "engines/span/SpanEngine.h"
#include "strategy/Planner.h"
#include "strategy/Ways.h"

namespace gleaner::detail {
namespace {

template <EngineKind kind>
std::unique_ptr<const Engine> planned(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning) {
  if constexpr (kind == EngineKind::automatic)
    return std::make_unique<Planner>(std::move(plan), tuning);
  else
    return std::make_unique<Planner>(std::move(plan), tuning, kind);
}

std::unique_ptr<const Engine> spanAlone(std::shared_ptr<const SearchPlan> plan, const EngineTuning&) {
  return std::make_unique<SpanEngine>(std::move(plan));
}

// The automatic row stays first, as engineRow falls back on it; between equal estimates the
// planner keeps to this order.
constexpr EngineRow kEngines[] = {
    {EngineKind::automatic, "automatic", nullptr, planned<EngineKind::automatic>, true, false},
    {EngineKind::span, "span", makeSpanWay, spanAlone, true, true},
    {EngineKind::windows, "windows", makeWindowWay, planned<EngineKind::windows>, false, false},
    {EngineKind::live, "live", makeLiveWay, planned<EngineKind::live>, false, false},
};

// Every row but the planner's own is one of its ways.
static_assert(std::size(kEngines) - 1 <= Planner::kMostWays);

}  // namespace

std::span<const EngineRow> engineTable() noexcept { return kEngines; }

const EngineRow& engineRow(EngineKind kind) noexcept {
  for (const EngineRow& row : kEngines)
    if (row.kind == kind) return row;
  // Reached by a kind without a row, such as groups.
  return kEngines[0];
}

std::unique_ptr<const Engine> makeEngine(std::shared_ptr<const SearchPlan> plan, EngineKind kind,
                                         const EngineTuning& tuning) {
  if (!plan->withinLines) return engineRow(kind).makeAlone(std::move(plan), tuning);
  // The plan is copied here, not moved, since the filter needs it as well.
  auto inner = engineRow(kind).makeAlone(plan, tuning);
  return std::make_unique<LineEndFilter>(std::move(plan), std::move(inner));
}

}  // namespace gleaner::detail
