// Chooses the engine that runs a plan.
#include "engines/Engine.h"

#include "engines/LineEndEngine.h"
#include "engines/LinearEngine.h"
#include "engines/SpanEngine.h"

namespace gleaner::detail {

namespace {

std::unique_ptr<const Engine> makeBareEngine(std::shared_ptr<const SearchPlan> plan, EngineKind kind) {
  switch (kind) {
    case EngineKind::span:
      return std::make_unique<SpanEngine>(std::move(plan));
    case EngineKind::linear:
      break;
  }
  return std::make_unique<LinearEngine>(std::move(plan));
}

}  // namespace

std::unique_ptr<const Engine> makeEngine(std::shared_ptr<const SearchPlan> plan, EngineKind kind) {
  if (!plan->withinLines) return makeBareEngine(std::move(plan), kind);
  auto inner = makeBareEngine(plan, kind);
  return std::make_unique<LineEndEngine>(std::move(plan), std::move(inner));
}

}  // namespace gleaner::detail
