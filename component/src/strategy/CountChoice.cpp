#include "strategy/CountChoice.h"

#include <algorithm>

namespace gleaner::detail {
namespace {

constexpr std::size_t kProbedText = std::size_t{4} << 20;
constexpr std::size_t kProbeShare = 128;
constexpr std::size_t kLongestProbe = std::size_t{512} << 10;
constexpr std::size_t kShortestProbe = std::size_t{128} << 10;
constexpr std::size_t kKeptBesideAScan = 16 << 10;
// How far past the switch a probe's projection must lie for the count to
// go to groups at once: where it is wrong the group count costs up to 5
// times the listing, while a count that lists goes over on the way within
// its first chunks once the matches do pass the switch, and never starts over.
constexpr double kAtOnceMargin = 8;

}  // namespace

std::unique_ptr<const GroupCounter> makeCounterFor(const SearchPlan& plan) {
  // The group count walks bytes: a plan with character steps is counted from its matches.
  if (plan.maxLength >= 0 || plan.hasCharacterSteps()) return nullptr;
  return GroupCounter::make(plan);
}

namespace {

// Counts matches until it holds more than `enough`.
class Confirming final : public MatchReceiver {
 public:
  Confirming(std::size_t enough, WorkWatch* watch) : enough_(enough), watch_(watch) {}
  bool onMatches(std::size_t, std::size_t first, std::size_t last) override {
    found_ += last - first + 1;
    return found_ <= enough_;
  }
  void checkpoint() override {
    if (watch_) watch_->checkpoint();
  }
  bool confirmed() const noexcept { return found_ > enough_; }

 private:
  std::size_t enough_;
  WorkWatch* watch_;
  std::size_t found_ = 0;
};

}  // namespace

bool countsByGroupsAtOnce(const GroupCounter& counter, const Engine& engine, std::string_view text,
                          const GroupCounter::Context& context) {
  if (text.size() < kProbedText) return false;
  const std::size_t probed = std::clamp(text.size() / kProbeShare, kShortestProbe, kLongestProbe);
  // The probed bytes' own matches, listed until they pass the switch, first:
  // the projection below walks them by groups, which costs more than the
  // listing where they are few.
  Confirming confirming(probed / kStartsPerListedMatch, context.watch);
  engine.prepare(text.substr(0, probed), {context.watch, nullptr})->run(confirming);
  if (!confirming.confirmed()) return false;
  // The projection takes the pace at the probe's end for the rest of the
  // text, and may be far off alone (ab*[c]cc over random a-d, a match in
  // 190 starts, projects 60 in 190 from 32 KiB).
  GroupCounter::Context probing = context;
  probing.limits = &kProbeLimits;
  double steps = 0;
  const double density = counter.projectedDensity(text, probed, probing, 1.0 / kStartsPerListedMatch, &steps);
  return density * kStartsPerListedMatch >= kAtOnceMargin && steps <= kStepsPerListedMatch;
}

std::size_t matchesKeptWhileCounting(const Engine& engine, std::size_t standard) noexcept {
  return engine.runsAsAScan() ? kKeptBesideAScan : standard;
}

}  // namespace gleaner::detail
