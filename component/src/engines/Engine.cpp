// Makes the engine of a kind for a plan.
#include "engines/Engine.h"

#include "engines/LineEndEngine.h"
#include "engines/ProgramEngines.h"
#include "engines/SpanEngine.h"

namespace gleaner::detail {

namespace {

std::unique_ptr<const Engine> makeBareEngine(std::shared_ptr<const SearchPlan> plan, EngineKind kind,
                                             const EngineTuning& tuning) {
  switch (kind) {
    case EngineKind::span:
      return std::make_unique<SpanEngine>(std::move(plan));
    case EngineKind::live:
      return std::make_unique<LiveEngine>(std::move(plan), tuning);
    case EngineKind::windows:
      return std::make_unique<WindowEngine>(std::move(plan), tuning);
    // Leaves the switch for the return below it, which also serves a kind that no case names.
    case EngineKind::automatic:
      break;
  }
  return std::make_unique<SearchStrategy>(std::move(plan), tuning);
}

}  // namespace

std::unique_ptr<const Engine> makeEngine(std::shared_ptr<const SearchPlan> plan, EngineKind kind,
                                         const EngineTuning& tuning) {
  // The flag is read before the plan is moved away.
  if (!plan->withinLines) return makeBareEngine(std::move(plan), kind, tuning);
  // The plan is copied here, not moved, because the wrapper on the next line needs it too; moving
  // it would hand the wrapper a null pointer.
  auto inner = makeBareEngine(plan, kind, tuning);
  return std::make_unique<LineEndEngine>(std::move(plan), std::move(inner));
}

}  // namespace gleaner::detail
