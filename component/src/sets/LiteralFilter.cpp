/*
 * Rules out the patterns of a set whose required literal cannot occur in a text.
 * findRequiredLiterals appends one item for each matcher to two lists, which patternsThatMayMatch
 * reads by the same index, so it must run once, over the complete set, before the other.
 */
#include "sets/LiteralFilter.h"

#include <string>
#include <unordered_map>

#include "search/MatcherState.h"
#include "search/SearchStop.h"
#include "strategy/Planner.h"

namespace gleaner::detail {

void findRequiredLiterals(SetState& set) {
  std::unordered_map<std::string_view, std::size_t> first;
  for (std::size_t index = 0; index < set.matchers.size(); ++index) {
    const MatcherState& state = *MatcherAccess::state(set.matchers[index]);
    const Literal* literal = nullptr;
    // A plan that walks characters is searched as it is: its literal would
    // stand for bytes of characters the walk decodes.
    if (const auto* planner = dynamic_cast<const Planner*>(state.engine.get());
        planner != nullptr && !state.plan->hasCharacterSteps()) {
      literal = planner->program().required();
    }
    set.required.push_back(literal);
    // An equal text keeps the index stored first: "a", "b", "a" give 0, 1, 0.
    set.firstOfItsText.push_back(first.try_emplace(set.patterns[index], index).first->second);
  }
}

std::vector<bool> patternsThatMayMatch(const SetState& set, std::string_view text, const std::stop_token& stop) {
  const SearchStop stops{set.options.stop, stop};
  if (stops.requested()) throwStopped();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::vector<bool> may(set.matchers.size(), true);
  for (std::size_t index = 0; index < may.size(); ++index) {
    const std::size_t first = set.firstOfItsText[index];
    if (first != index) {
      // The first index is the smaller one, so its answer is already settled.
      may[index] = may[first];
    } else if (set.required[index] != nullptr) {
      // Asked again before each literal's test, so that a stop waits for one test at most.
      if (stops.requested()) throwStopped();
      may[index] = set.required[index]->mayOccur(bytes, text.size());
    }
  }
  return may;
}

}  // namespace gleaner::detail
