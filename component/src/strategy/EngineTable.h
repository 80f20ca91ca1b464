// The one table of engines: each row names an engine, makes the way the
// planner weighs it by, and makes it alone for the tests and the bench.
// Adding an engine is a folder of its own, a row here and the rule of its
// way (whether it can run on a text, and its estimate there).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engines/Engine.h"
#include "plan/EngineTuning.h"
#include "strategy/Way.h"

namespace gleaner::detail {

enum class EngineKind : std::uint8_t {
  automatic,  // the planner: weighs the others per text and hands over between them
  span,       // per-start spans of reachable lengths: linear for short matches
  live,       // live positions over the text, or block by block past the memory cap
  windows,    // the stretches around the required literal's occurrences
  groups,     // the group count, for counts only (strategy/GroupWay.h): no row of its own
};

struct EngineRow {
  EngineKind kind;
  const char* name;  // in test names and bench rows ("<name>-count-only")
  // The planner's way over this engine; null for the planner's own row.
  std::unique_ptr<const Way> (*makeWay)(const PlanParts& parts);
  // The engine run alone.
  std::unique_ptr<const Engine> (*makeAlone)(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning);
  // A bench row of its own beside the Matcher; `perStart`: only where a
  // workload allows the span engine's cost.
  bool benchRow;
  bool perStart;
};

std::span<const EngineRow> engineTable() noexcept;
const EngineRow& engineRow(EngineKind kind) noexcept;

// The engine of a kind for a plan; a plan searched within lines gets the
// line-end filter around it.
std::unique_ptr<const Engine> makeEngine(std::shared_ptr<const SearchPlan> plan,
                                         EngineKind kind = EngineKind::automatic,
                                         const EngineTuning& tuning = {});

}  // namespace gleaner::detail
