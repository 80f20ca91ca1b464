// For each start, the set of reachable offsets after each item, kept as
// sorted disjoint intervals: a fixed item keeps the offsets whose next n
// bytes pass, a variable item widens each offset by its run. The final
// offsets are the match lengths at that start, already ascending and distinct.
#include "MatchEngine.h"

#include <algorithm>

namespace gleaner::detail {
namespace {

struct Interval {
  std::int64_t lo;
  std::int64_t hi;
};

void addInterval(std::vector<Interval>& set, std::int64_t lo, std::int64_t hi) {
  if (!set.empty() && lo <= set.back().hi + 1) {
    set.back().hi = std::max(set.back().hi, hi);
    return;
  }
  set.push_back({lo, hi});
}

}  // namespace

MatchProgram::MatchProgram(std::vector<PatternItem> items, bool caseSensitive)
    : items_(std::move(items)), caseSensitive_(caseSensitive) {
  steps_.resize(items_.size());
  for (std::size_t k = 0; k < items_.size(); ++k) {
    steps_[k].count = items_[k].count;
    for (int b = 0; b < 256; ++b) {
      const auto tested = caseSensitive_ ? static_cast<std::uint8_t>(b)
                                         : foldByte(static_cast<std::uint8_t>(b));
      steps_[k].accepts[b] = items_[k].chars.contains(tested);
    }
  }
  minAfter_.assign(items_.size(), 0);
  for (std::size_t k = items_.size(); k-- > 1;)
    minAfter_[k - 1] = minAfter_[k] + std::max<std::int32_t>(items_[k].count, 0);
  if (!items_.empty()) minLength_ = minAfter_[0] + std::max<std::int32_t>(items_[0].count, 0);
}

void MatchProgram::run(std::string_view text, MatchReceiver& receiver) const {
  if (steps_.empty()) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::int64_t length = static_cast<std::int64_t>(text.size());

  std::vector<Interval> reach;
  std::vector<Interval> next;
  for (std::int64_t start = 0; start + minLength_ <= length; ++start) {
    const Step& first = steps_[0];
    if (first.count > 0 && !first.accepts[bytes[start]]) continue;

    reach.assign(1, {0, 0});
    for (std::size_t k = 0; k < steps_.size() && !reach.empty(); ++k) {
      const Step& step = steps_[k];
      // The last text index (exclusive) that item k may use.
      const std::int64_t limit = length - minAfter_[k];
      next.clear();
      for (const Interval& span : reach) {
        for (std::int64_t taken = span.lo; taken <= span.hi; ++taken) {
          const std::int64_t p = start + taken;
          if (step.count > 0) {
            if (p + step.count > limit) break;
            std::int64_t i = p;
            while (i < p + step.count && step.accepts[bytes[i]]) ++i;
            if (i == p + step.count) addInterval(next, taken + step.count, taken + step.count);
          } else {
            if (p > limit) break;
            std::int64_t i = p;
            while (i < limit && step.accepts[bytes[i]]) ++i;
            addInterval(next, taken, i - start);
            // The offsets up to the run's end reach nothing beyond it.
            taken = std::max(taken, i - start);
          }
        }
      }
      reach.swap(next);
    }
    for (const Interval& span : reach)
      for (std::int64_t taken = std::max<std::int64_t>(span.lo, 1); taken <= span.hi; ++taken)
        if (!receiver.onMatch(static_cast<std::int32_t>(start + 1), static_cast<std::int32_t>(taken)))
          return;
  }
}

}  // namespace gleaner::detail
