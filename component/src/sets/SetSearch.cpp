#include "sets/SetSearch.h"

#include <algorithm>
#include <limits>

#include "search/SearchStop.h"

namespace gleaner::detail {

namespace {

// What every search of a set of no patterns does: throws where a stop is
// requested, else reports the whole text searched.
void searchNothing(const SetState& set, std::string_view text, const std::stop_token& stop) {
  if (set.options.stop.stop_requested() || stop.stop_requested()) throwStopped();
  if (set.options.progress) set.options.progress(text.size());
}

std::size_t saturatingSum(const std::vector<std::size_t>& counts) {
  std::size_t total = 0;
  for (const std::size_t n : counts) {
    total = n > std::numeric_limits<std::size_t>::max() - total ? std::numeric_limits<std::size_t>::max()
                                                                 : total + n;
  }
  return total;
}

std::vector<std::size_t> countEach(const SetState& set, std::string_view text, const std::stop_token& stop,
                                   SetProgress* progress) {
  const SetProgress::Scope scope(progress);
  std::vector<std::size_t> counts;
  counts.reserve(set.matchers.size());
  for (const Matcher& matcher : set.matchers) counts.push_back(matcher.count(text, stop));
  if (saturatingSum(counts) > set.options.matchLimit) throwTooManyMatches();
  return counts;
}

}  // namespace

std::vector<std::size_t> countSet(const SetState& set, std::string_view text, std::stop_token stop) {
  if (set.matchers.empty()) {
    searchNothing(set, text, stop);
    return {};
  }
  SetProgress progress(set.options.progress, set.matchers.size(), text.size(),
                       SetProgress::Order::oneAfterAnother);
  return countEach(set, text, stop, set.options.progress ? &progress : nullptr);
}

std::vector<SetMatch> listSet(const SetState& set, std::string_view text, std::stop_token stop) {
  if (set.matchers.empty()) {
    searchNothing(set, text, stop);
    return {};
  }
  // Counted first, so that the list is refused before it is made and then
  // made once at its size; the counts and the lists are one search for
  // progress, twice as many patterns one after another.
  const std::size_t patterns = set.matchers.size();
  SetProgress progress(set.options.progress, 2 * patterns, text.size(), SetProgress::Order::oneAfterAnother);
  SetProgress* reported = set.options.progress ? &progress : nullptr;
  const std::size_t total = saturatingSum(countEach(set, text, stop, reported));
  if (total > set.memoryBudget / sizeof(SetMatch)) throwTooManyMatches();
  std::vector<SetMatch> list;
  list.reserve(total);
  for (std::size_t index = 0; index < patterns; ++index) {
    // The count phases took indexes 0..patterns-1: list phase i reports as
    // pattern patterns + i of the doubled set.
    progress.shiftIndexes(patterns);
    const SetProgress::Scope scope(reported);
    set.matchers[index].forEach(
        text, [&](const Match& m) { list.push_back({m.offset, m.length, index}); },
        stop);
  }
  std::sort(list.begin(), list.end());
  return list;
}

SetCursor::SetCursor(std::shared_ptr<const SetState> set, std::string_view text, std::stop_token stop)
    : set_(std::move(set)),
      stop_(std::move(stop)),
      progress_(set_->options.progress, set_->matchers.size(), text.size(), SetProgress::Order::sideBySide) {
  if (set_->matchers.empty()) {
    searchNothing(*set_, text, stop_);
    return;
  }
  walks_.reserve(set_->matchers.size());
  for (std::size_t index = 0; index < set_->matchers.size(); ++index) {
    const SetProgress::Scope scope(set_->options.progress ? &progress_ : nullptr);
    walks_.push_back(set_->matchers[index].matches(text, stop_).begin());
    step(index, true);
  }
}

void SetCursor::step(std::size_t index, bool first) {
  MatchRange::iterator& walk = walks_[index];
  if (!first) {
    const SetProgress::Scope scope(set_->options.progress ? &progress_ : nullptr);
    ++walk;
  }
  if (walk == std::default_sentinel) return;
  heads_.push({walk->offset, walk->length, index});
}

bool SetCursor::next(SetMatch& match) {
  // The walk of the match handed out last moves on only now, so that an
  // error of that walk never loses a match.
  if (behind_) {
    behind_ = false;
    step(behindIndex_, false);
  }
  if (heads_.empty()) return false;
  if (set_->options.stop.stop_requested() || stop_.stop_requested()) throwStopped();
  if (handedOut_ == set_->options.matchLimit) throwTooManyMatches();
  match = heads_.top();
  heads_.pop();
  ++handedOut_;
  behind_ = true;
  behindIndex_ = match.pattern;
  return true;
}

}  // namespace gleaner::detail
