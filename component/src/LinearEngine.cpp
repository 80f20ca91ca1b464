#include "LinearEngine.h"

namespace gleaner::detail {

LinearEngine::LinearEngine(std::shared_ptr<const SearchPlan> plan)
    : Engine(plan), fallback_(std::move(plan)) {}

std::unique_ptr<const PreparedText> LinearEngine::prepare(std::string_view text) const {
  return fallback_.prepare(text);
}

}  // namespace gleaner::detail
