// A start is open when the bytes from it to the end of the text can be
// taken by the steps of the plan with more still to come: some step is left
// unfinished, or a variable step may take more. Walked from the end of the
// text back, each position keeps, for every step k, whether the steps from k
// on can take the bytes from there to the end that way (and whether they
// can take them up to a step that takes every byte, which never closes).
// A fixed step of c bytes looks c positions ahead, so a ring of the last
// positions is all the memory the walk takes, whatever the text's size.
#include "search/OpenStarts.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "plan/SearchPlan.h"
#include "search/MatcherState.h"

namespace gleaner::detail {
namespace {

constexpr std::uint8_t kOpen = 1;
constexpr std::uint8_t kForGood = 2;

struct Step {
  std::array<bool, 256> accepts{};
  std::size_t count = 0;  // 0: variable
};

bool takesEveryByte(const PlanStep& step) {
  return step.count == 0 && !step.characters && step.accepted == TCharSet::full();
}

// The steps before the cut, and what lies past them.
struct Walk {
  std::vector<Step> steps;
  std::size_t ahead = 2;  // rows kept: p + 1 never shares p's row
  std::uint8_t past = 0;  // kOpen, and kForGood, where a step takes every byte
};

// The earliest open start of `text` from `low` on, walked back from its end.
OpenStarts::Earliest walkBack(const Walk& walk, std::string_view text, std::size_t low) {
  const std::vector<Step>& steps = walk.steps;
  const std::size_t cut = steps.size();
  const std::size_t ahead = walk.ahead;
  const std::uint8_t past = walk.past;
  const std::size_t n = text.size();
  const std::size_t width = cut + 1;
  std::vector<std::uint8_t> ring(ahead * width);
  std::vector<std::size_t> runs(cut, 0);  // fixed steps: the bytes they accept from p on, at most their count
  const auto row = [&](std::size_t slot) { return ring.data() + slot * width; };
  std::size_t slot = n % ahead;  // the row of position p
  {  // the end of the text: every unfinished step may take more
    std::uint8_t* end = row(slot);
    end[cut] = past;
    for (std::size_t k = cut; k-- > 0;)
      end[k] = static_cast<std::uint8_t>(kOpen | (steps[k].count == 0 ? end[k + 1] & kForGood : 0));
  }
  OpenStarts::Earliest found{n, false};
  // Without a step that takes every byte, a start can only be open through
  // positions after it no further apart than a fixed step's count: once
  // that many rows in a row are dead, every earlier start is closed too.
  std::size_t deadRows = 0;
  for (std::size_t p = n; p-- > low;) {
    const std::uint8_t* next = row(slot);
    slot = slot == 0 ? ahead - 1 : slot - 1;
    std::uint8_t* here = row(slot);
    const auto byte = static_cast<unsigned char>(text[p]);
    const std::size_t left = n - p;
    here[cut] = past;
    std::uint8_t any = 0;
    for (std::size_t k = cut; k-- > 0;) {
      const Step& step = steps[k];
      const bool accepted = step.accepts[byte];
      if (step.count == 0) {
        here[k] = static_cast<std::uint8_t>(here[k + 1] | (accepted ? next[k] : 0));
      } else {
        runs[k] = accepted ? std::min(runs[k] + 1, step.count) : 0;
        if (left < step.count) {
          here[k] = runs[k] == left ? kOpen : 0;
        } else if (runs[k] == step.count) {
          std::size_t later = slot + step.count;
          if (later >= ahead) later -= ahead;
          here[k] = row(later)[k + 1];
        } else {
          here[k] = 0;
        }
      }
      any |= here[k];
    }
    if (here[0] & kOpen) found = {p, (here[0] & kForGood) != 0};
    deadRows = any ? 0 : deadRows + 1;
    if (past == 0 && deadRows >= ahead) break;
  }
  return found;
}

OpenStarts::Earliest earliestOf(const SearchPlan& plan, std::string_view text) {
  const std::size_t n = text.size();
  if (plan.neverMatches || plan.steps.empty()) return {n, false};
  // The steps before the first that takes every byte: from there on, any
  // bytes are taken, for good. A step of characters is taken to take every
  // byte too (it can only make more starts open), but not for good.
  std::size_t cut = plan.steps.size();
  bool cutForGood = false;
  for (std::size_t k = 0; k < plan.steps.size(); ++k) {
    if (takesEveryByte(plan.steps[k]) || plan.steps[k].characters) {
      cut = k;
      cutForGood = takesEveryByte(plan.steps[k]);
      break;
    }
  }
  const bool cutOpen = cut < plan.steps.size();
  if (cut == 0) return {0, cutForGood && n > 0};  // every start is open
  Walk walk;
  walk.steps.resize(cut);
  walk.past = static_cast<std::uint8_t>((cutOpen ? kOpen : 0) | (cutForGood ? kForGood : 0));
  bool fixedHead = true;
  std::size_t headLength = 0;  // bytes the steps before the cut take, when all are fixed
  for (std::size_t k = 0; k < cut; ++k) {
    Step& step = walk.steps[k];
    for (int b = 0; b < 256; ++b)
      step.accepts[static_cast<std::size_t>(b)] = plan.steps[k].accepted.contains(static_cast<std::uint8_t>(b));
    step.count = static_cast<std::size_t>(plan.steps[k].count);
    walk.ahead = std::max(walk.ahead, step.count + 1);
    fixedHead = fixedHead && step.count > 0;
    headLength += step.count;
  }
  // A start before n - maxLength + 1 has no match that ends past the text.
  std::size_t low = 0;
  if (plan.maxLength >= 0 && n > static_cast<std::size_t>(plan.maxLength))
    low = n - static_cast<std::size_t>(plan.maxLength) + 1;
  if (!cutOpen || !fixedHead) return walkBack(walk, text, low);
  // Fixed steps up to the cut (error*...): whether a start is open reads
  // only its next headLength bytes, so blocks from the front, each with
  // those bytes after it, find the earliest one without walking the rest.
  // A block's last headLength positions may seem open by its end alone;
  // the starts before them are exact.
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  for (std::size_t from = low; from < n; from += kBlock) {
    const std::size_t end = std::min(n, from + kBlock + headLength);
    const OpenStarts::Earliest found = walkBack(walk, text.substr(from, end - from), 0);
    if (end == n) return {from + found.start, found.forGood};
    if (found.start < kBlock) return {from + found.start, found.forGood};
  }
  return {n, false};
}

}  // namespace

OpenStarts::OpenStarts(const Matcher& matcher) : plans_{MatcherAccess::state(matcher)->plan} {}

OpenStarts::OpenStarts(const MatcherSet& set) {
  const MatchOptions& options = set.options();
  for (std::size_t i = 0; i < set.size(); ++i)
    plans_.push_back(planPattern(set.pattern(i), options.caseMode, options.withinLines, options.text));
}

OpenStarts::~OpenStarts() = default;

OpenStarts::Earliest OpenStarts::earliest(std::string_view text) const {
  Earliest best{text.size(), false};
  for (const auto& plan : plans_) {
    const Earliest one = earliestOf(*plan, text);
    if (one.start < best.start) best = one;
    else if (one.start == best.start && one.start < text.size()) best.forGood = best.forGood || one.forGood;
  }
  return best;
}

}  // namespace gleaner::detail
