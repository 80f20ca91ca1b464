// forEach: on one thread, the engine's batches go straight to the visitor,
// so that a start runs once however many matches it has; on several, they
// come from threads that run ahead, or straight from the engine on the
// calling thread while that is quicker.
#pragma once

#include <memory>
#include <stop_token>
#include <string_view>

#include "gleaner/Matcher.h"
#include "search/MatcherState.h"

namespace gleaner::detail {

void visitMatches(const std::shared_ptr<const MatcherState>& state, std::string_view text,
                  const Schedule& schedule, std::stop_token stop, BatchVisit visit, void* context);

}  // namespace gleaner::detail
