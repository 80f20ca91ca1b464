// MatcherSet: the patterns planned with the set's options, the one pass over
// their keys, and a Matcher for each pattern that may need its own engine;
// the searches are those of sets/.
#include "gleaner/MatcherSet.h"

#include <cmath>

#include "compile/ElementCompiler.h"
#include "gleaner/SystemMemory.h"
#include "gleaner/UGleaner.h"
#include "search/MatcherState.h"
#include "sets/SetSearch.h"
#include "strategy/SetChoice.h"

namespace gleaner {

namespace {

std::shared_ptr<const detail::SetState> compileSet(const std::vector<std::string_view>& patterns,
                                                   MatchOptions options) {
  // The options alone are checked first, so that their error names no
  // pattern and an empty set refuses them too.
  (void)Matcher(std::string_view{}, options);
  auto set = std::make_shared<detail::SetState>();
  set->memoryBudget = options.memoryBudget ? options.memoryBudget : defaultMemoryLimit();
  set->patterns.reserve(patterns.size());
  // Each pattern planned as its Matcher would plan it, with its errors.
  std::vector<std::shared_ptr<const detail::SearchPlan>> plans;
  plans.reserve(patterns.size());
  for (std::size_t index = 0; index < patterns.size(); ++index) {
    try {
      detail::checkPatternLength(patterns[index]);
      plans.push_back(detail::planPattern(patterns[index], options.caseMode, options.withinLines, options.text));
    } catch (const EGleaner& error) {
      throw EGleaner(error.what(), error.offset(), error.reason(), index);
    }
    set->patterns.emplace_back(patterns[index]);
  }
  const std::uint8_t fold = detail::setFoldBit(options.caseMode);
  std::vector<detail::SetKey> keys;
  keys.reserve(plans.size());
  for (const auto& plan : plans) {
    keys.push_back(detail::keyFor(*plan, fold));
    if (keys.back().kind == detail::SetKey::Kind::keyless && detail::FilterGroup::takes(*plan))
      keys.back().kind = detail::SetKey::Kind::filtered;
  }
  // The keyed patterns go to the one pass, or all to their own engines
  // where so few would cost less there.
  std::size_t keyed = 0;
  double candidates = 0;
  for (const detail::SetKey& key : keys) {
    if (key.kind != detail::SetKey::Kind::keyed) continue;
    ++keyed;
    candidates += std::exp(key.commonness);
  }
  if (!detail::onePassPays(keyed, candidates, detail::TeddyFilter::scans(keyed)) &&
      !detail::AlwaysOnePass::active())
    for (detail::SetKey& key : keys)
      if (key.kind == detail::SetKey::Kind::keyed) key = detail::SetKey{};
  // A Matcher for each pattern that may need its own engine: those alone,
  // and those whose verification may give up. A pattern its key's head
  // test decides never does.
  set->matchers.resize(patterns.size());
  for (std::size_t index = 0; index < patterns.size(); ++index) {
    const detail::SetKey& key = keys[index];
    // The filter group decides a pattern of fixed bytes; one it verifies,
    // or whose leading run goes on far, may go to its own engine.
    if (key.kind == detail::SetKey::Kind::never ||
        (key.kind == detail::SetKey::Kind::filtered && detail::FilterGroup::decides(*plans[index])) ||
        (key.kind == detail::SetKey::Kind::keyed && key.decided))
      continue;
    MatchOptions own = options;
    if (options.progress) own.progress = detail::SetProgress::forPattern(index);
    set->matchers[index].emplace(patterns[index], std::move(own));
  }
  set->pass = std::make_unique<detail::OnePass>(plans, std::move(keys), options.caseMode, options.withinLines);
  set->slotOf.assign(plans.size(), static_cast<std::size_t>(-1));
  for (std::size_t index = 0; index < plans.size(); ++index) {
    if (set->pass->key(index).kind != detail::SetKey::Kind::keyless) continue;
    set->alone.push_back(index);
    set->slotOf[index] = set->alone.size();
  }
  const unsigned cpus = availableCpus();
  set->threads = options.threads ? std::min(options.threads, 4 * cpus) : cpus;
  set->options = std::move(options);
  return set;
}

}  // namespace

MatcherSet::MatcherSet(Compiled, const std::vector<std::string_view>& patterns, MatchOptions options)
    : state_(compileSet(patterns, std::move(options))) {}

std::vector<std::size_t> MatcherSet::count(TextView text, std::stop_token stop) const {
  return detail::countSet(*state_, text.chars(), std::move(stop));
}

std::vector<SetMatch> MatcherSet::findAll(TextView text, std::stop_token stop) const {
  return detail::listSet(*state_, text.chars(), std::move(stop));
}

SetMatchRange MatcherSet::matches(TextView text, std::stop_token stop) const {
  return SetMatchRange(state_, text.chars(), std::move(stop));
}

std::size_t MatcherSet::size() const noexcept { return state_->patterns.size(); }
const std::string& MatcherSet::pattern(std::size_t index) const { return state_->patterns.at(index); }
const MatchOptions& MatcherSet::options() const noexcept { return state_->options; }

SetMatchRange::iterator SetMatchRange::begin() const {
  return iterator(std::make_shared<detail::SetCursor>(state_, text_, stop_));
}

SetMatchRange::iterator::iterator(std::shared_ptr<detail::SetCursor> cursor) : cursor_(std::move(cursor)) {
  advance();
}

void SetMatchRange::iterator::advance() {
  if (!cursor_->next(current_)) cursor_.reset();
}

}  // namespace gleaner
