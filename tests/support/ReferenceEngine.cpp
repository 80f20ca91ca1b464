// The literal depth-first enumeration: one recursion level per item.
#include "ReferenceEngine.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace gleaner::testing {
namespace {

// Holds `items_` by reference, so the list must outlive the search. Positions are 1-based
// throughout, as in the results.
class Search {
 public:
  Search(const std::vector<detail::PatternItem>& items, std::string_view text, CaseMode mode)
      : items_(items), text_(text), mode_(mode), after_(items.size(), 0) {
    // after_[k] is the least number of bytes the items after k need; variable items add 0. Counts
    // 1, 0, 2 give after_ = 2, 2, 0.
    for (std::size_t k = items.size(); k-- > 1;)
      after_[k - 1] = after_[k] + std::max<std::int64_t>(items[k].count, 0);
  }

  std::vector<TMatchPos> run() {
    if (items_.empty()) return found_;
    const std::int64_t length = static_cast<std::int64_t>(text_.size());
    // The shortest possible match bounds the starts: with counts 1, 0, 2 it is 3 bytes, so a text
    // of 5 bytes is tried from starts 1 to 3.
    const std::int64_t minimal = after_[0] + std::max<std::int64_t>(items_[0].count, 0);
    for (std::int64_t start = 1; start <= length && start + minimal - 1 <= length; ++start) {
      // Lengths are compared within one start, so the set must be emptied before the next.
      keysOfStart_.clear();
      matchItem(start, 0, 0);
    }
    return found_;
  }

 private:
  bool passes(std::int64_t position, const detail::PatternItem& item) const {
    auto c = static_cast<std::uint8_t>(text_[static_cast<std::size_t>(position - 1)]);
    c = foldByte(c, mode_);
    return item.chars.contains(c);
  }

  // Item k begins after the `taken` bytes that earlier items used. Reaching the end of the items
  // records the match, unless it is empty or another split of the same bytes already gave that
  // length.
  void matchItem(std::int64_t start, std::int64_t taken, std::size_t k) {
    const std::int64_t length = static_cast<std::int64_t>(text_.size());
    const std::int64_t p = start + taken;
    if (k == items_.size()) {
      if (taken > 0 && keysOfStart_.insert(taken).second)
        found_.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(taken)});
      return;
    }
    const detail::PatternItem& item = items_[k];
    // The last position this item may take while leaving enough bytes for the items after it.
    const std::int64_t last = length - after_[k];
    if (item.count >= 1) {
      if (p + item.count - 1 > last) return;
      for (std::int64_t i = p; i < p + item.count; ++i)
        if (!passes(i, item)) return;
      matchItem(start, taken + item.count, k + 1);
      return;
    }
    // At p == last + 1 the item can still take zero bytes, so the search goes on from there.
    if (p > last + 1) return;
    std::int64_t r = 0;
    while (p + r <= last && passes(p + r, item)) ++r;
    // Every length up to the longest run is tried, shortest first, which sets the order in which
    // matches are found.
    for (std::int64_t j = 0; j <= r; ++j) matchItem(start, taken + j, k + 1);
  }

  const std::vector<detail::PatternItem>& items_;
  std::string_view text_;
  CaseMode mode_;
  std::vector<std::int64_t> after_;
  std::set<std::int64_t> keysOfStart_;
  std::vector<TMatchPos> found_;
};

}  // namespace

std::vector<TMatchPos> referenceMatches(const std::vector<detail::PatternItem>& items,
                                        std::string_view text, CaseMode mode) {
  return Search(items, text, mode).run();
}

}  // namespace gleaner::testing

namespace gleaner::testing {

// Multiplies (length + i) / i for i from 1 to v + 1. With length 10 and one variable item that is
// 11 / 1 * 12 / 2 = 66. The product is kept in a double because it grows quickly with v.
double referencePaths(std::size_t length, const std::vector<detail::PatternItem>& items) {
  const auto variables = std::count_if(items.begin(), items.end(),
                                       [](const detail::PatternItem& item) { return item.count == 0; });
  double paths = 1;
  for (std::ptrdiff_t i = 1; i <= variables + 1; ++i)
    paths = paths * static_cast<double>(length + static_cast<std::size_t>(i)) / static_cast<double>(i);
  return paths;
}

}  // namespace gleaner::testing
