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

// Adds a step, merged into the last one where the two cannot differ.
void append(std::vector<PlanStep>& steps, const PlanStep& step) {
  const std::int64_t count = step.count;
  const TCharSet& accepted = step.accepted;
  if (count == 0 && accepted.empty()) return;  // takes nothing, always passes
  if (!steps.empty() && (steps.back().count == 0) == (count == 0)) {
    PlanStep& last = steps.back();
    if (count > 0 && last.accepted == accepted) {
      last.count += count;  // n then m bytes of one set: n + m bytes of it
      if (last.literal != step.literal) last.literal = -1;
      return;
    }
    // Two neighbouring variable items reach what the wider one reaches alone.
    if (count == 0 && isSubset(accepted, last.accepted)) return;
    if (count == 0 && isSubset(last.accepted, accepted)) {
      last.accepted = accepted;
      last.literal = -1;
      return;
    }
  }
  steps.push_back(step);
}

// Fixed and variable steps of one set, side by side, take any string of that
// set at least as long as the fixed ones' bytes, in whatever order they
// stand: "*?*?" takes what "??*" takes. Each such run becomes its fixed
// bytes, then one variable step, so that equivalent patterns are searched
// alike (a variable step before fixed ones makes every engine try each of
// its lengths for each start). Steps of other sets keep their places:
// "*[a]?" is not "?*[a]". The merged steps may meet new neighbours, so
// they are appended again.
std::vector<PlanStep> inOneOrder(std::vector<PlanStep> steps) {
  for (;;) {
    std::vector<PlanStep> ordered;
    ordered.reserve(steps.size());
    for (std::size_t k = 0; k < steps.size();) {
      std::size_t end = k;
      std::int64_t fixed = 0;
      bool variable = false;
      int literal = -2;  // of the fixed steps: -2 none yet, -1 differing
      for (; end < steps.size() && steps[end].accepted == steps[k].accepted; ++end) {
        fixed += steps[end].count;
        if (steps[end].count == 0) {
          variable = true;
        } else {
          literal = literal == -2 || literal == steps[end].literal ? steps[end].literal : -1;
        }
      }
      if (fixed > 0) append(ordered, {fixed, steps[k].accepted, 0, literal});
      if (variable) append(ordered, {0, steps[k].accepted, 0, -1});
      k = end;
    }
    if (ordered.size() == steps.size()) return ordered;
    steps = std::move(ordered);
  }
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

  std::vector<PlanStep> merged;
  merged.reserve(plan->items.size());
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
    // A count below 1 takes any number of bytes, as a variable item does.
    append(merged, {item.count > 0 ? item.count : 0, lastAccepted, 0, lastLiteral});
  }
  plan->steps = inOneOrder(std::move(merged));
  std::vector<PlanStep>& steps = plan->steps;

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
