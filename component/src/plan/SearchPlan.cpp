// Builds the search plan: fold the pattern text as the mode folds texts,
// compile it, merge neighbouring items that cannot differ, widen the sets.
#include "plan/SearchPlan.h"

#include <utility>

#include "compile/ElementCompiler.h"

namespace gleaner::detail {
namespace {

bool isSubset(const TCharSet& a, const TCharSet& b) { return (a | b) == b; }

// {b : fold(b) in chars}: the raw bytes whose tested form the item accepts.
TCharSet widened(const TCharSet& chars, const std::array<std::uint8_t, 256>& fold) {
  TCharSet accepted;
  for (int b = 0; b < 256; ++b)
    if (chars.contains(fold[static_cast<std::size_t>(b)])) accepted.add(static_cast<std::uint8_t>(b));
  return accepted;
}

TCharSet withoutLineFeed(const TCharSet& chars) {
  TCharSet lineFeed;
  lineFeed.add('\n');
  return (chars.complement() | lineFeed).complement();
}

int singleMember(const TCharSet& chars) {
  if (chars.size() != 1) return -1;
  for (int b = 0; b < 256; ++b)
    if (chars.contains(static_cast<std::uint8_t>(b))) return b;
  return -1;
}

}  // namespace

std::string foldedPattern(std::string_view pattern, CaseMode mode) {
  std::string folded(pattern);
  for (char& c : folded) c = static_cast<char>(foldByte(static_cast<std::uint8_t>(c), mode));
  return folded;
}

std::shared_ptr<const SearchPlan> makePlan(std::vector<PatternItem> items, CaseMode mode,
                                           bool withinLines) {
  auto plan = std::make_shared<SearchPlan>();
  plan->items = std::move(items);
  plan->caseMode = mode;
  plan->withinLines = withinLines;
  for (int b = 0; b < 256; ++b)
    plan->fold[static_cast<std::size_t>(b)] = foldByte(static_cast<std::uint8_t>(b), mode);

  std::vector<PlanStep>& steps = plan->steps;
  steps.reserve(plan->items.size());
  TCharSet lastChars, lastAccepted;  // widening is costlier than comparing
  int lastLiteral = -1;
  for (const PatternItem& item : plan->items) {
    if (!(item.chars == lastChars)) {
      lastChars = item.chars;
      lastAccepted = mode == CaseMode::exact ? item.chars : widened(item.chars, plan->fold);
      lastLiteral = singleMember(item.chars);
      if (withinLines && lastAccepted.contains('\n')) {
        lastAccepted = withoutLineFeed(lastAccepted);
        if (lastAccepted.empty()) lastLiteral = -1;
      }
    }
    const TCharSet& accepted = lastAccepted;
    // A count below 1 takes any number of bytes, as a variable item does.
    const std::int64_t count = item.count > 0 ? item.count : 0;
    if (count == 0 && accepted.empty()) continue;  // takes nothing, always passes
    if (!steps.empty() && (steps.back().count == 0) == (count == 0)) {
      PlanStep& last = steps.back();
      if (count > 0 && last.accepted == accepted) {
        last.count += count;  // n then m bytes of one set: n + m bytes of it
        if (last.literal != lastLiteral) last.literal = -1;
        continue;
      }
      // Two neighbouring variable items reach what the wider one reaches alone.
      if (count == 0 && isSubset(accepted, last.accepted)) continue;
      if (count == 0 && isSubset(last.accepted, accepted)) {
        last.accepted = accepted;
        last.literal = -1;
        continue;
      }
    }
    steps.push_back({count, accepted, 0, lastLiteral});
  }

  std::int64_t after = 0;
  bool bounded = true;
  for (std::size_t k = steps.size(); k-- > 0;) {
    PlanStep& step = steps[k];
    step.minAfter = after;
    after += step.count;
    if (step.count == 0) bounded = false;
    if (step.count > 0 && step.accepted.empty()) plan->neverMatches = true;
  }
  plan->minLength = after;
  plan->maxLength = bounded ? after : -1;
  return plan;
}

std::shared_ptr<const SearchPlan> planPattern(std::string_view pattern, CaseMode mode,
                                              bool withinLines) {
  checkPatternLength(pattern);  // before the folded copy
  return makePlan(compilePattern(foldedPattern(pattern, mode)), mode, withinLines);
}

}  // namespace gleaner::detail
