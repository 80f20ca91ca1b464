// Chooses the engine that runs a plan.
#include "engines/Engine.h"

#include "engines/LinearEngine.h"
#include "engines/SpanEngine.h"

namespace gleaner::detail {

std::unique_ptr<const Engine> makeEngine(std::shared_ptr<const SearchPlan> plan, EngineKind kind) {
  switch (kind) {
    case EngineKind::span:
      return std::make_unique<SpanEngine>(std::move(plan));
    case EngineKind::linear:
      break;
  }
  return std::make_unique<LinearEngine>(std::move(plan));
}

}  // namespace gleaner::detail
