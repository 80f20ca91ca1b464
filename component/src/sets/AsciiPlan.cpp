/*
 * Works on a copy of the plan: each character step becomes a byte step of its ASCII bytes, and the
 * lengths are summed anew from the last step back.
 */
#include "sets/AsciiPlan.h"

namespace gleaner::detail {

std::shared_ptr<const SearchPlan> asciiPlanOf(const SearchPlan& plan) {
  if (!plan.hasCharacterSteps() || plan.maxLength < 0 || plan.neverMatches) return nullptr;
  auto ascii = std::make_shared<SearchPlan>(plan);
  ascii->text = TextMode::bytes;
  ascii->characterSteps = false;
  std::int64_t after = 0;
  for (std::size_t k = ascii->steps.size(); k-- > 0;) {
    PlanStep& step = ascii->steps[k];
    if (step.characters) {
      step.characters = false;
      step.accepted = step.codes.bytesBelow(0x80);
      step.codes = CodeSet{};
      step.literal = -1;
      if (step.accepted.empty()) ascii->neverMatches = true;
    }
    // Steps of counts 2, 3 and 1 get 4, 1 and 0 here, and a total of 6.
    step.minAfter = after;
    after += step.count;
  }
  ascii->minLength = after;
  ascii->maxLength = after;
  return ascii;
}

}  // namespace gleaner::detail
