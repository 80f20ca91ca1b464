// The planner's figures for counts and lists: whether a plan gets a group
// counter, what the group count's pass and a listed match cost (the group
// way's offer, and the choice between them at once, Planner::countsByGroups),
// when a count goes over from listing to counting by groups on the way, once
// the matches pass a share of the starts looked at, and how many matches a
// list search keeps while it counts.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include "engines/Engine.h"
#include "engines/groups/GroupCounter.h"
#include "plan/SearchPlan.h"

namespace gleaner::detail {

// Starts a listed match may take on average before a count goes over to
// groups: listing one costs some 80 ns, the group count's pass some 0.6 ns
// a byte where its groups only move on.
inline constexpr std::size_t kStartsPerListedMatch = 128;

// In the planner's unit: the group count's pass over a byte where its groups
// only move on (0.6 ns against some 0.04 ns a byte of vector scanning), and
// a listed match, as much as that pass over kStartsPerListedMatch bytes.
inline constexpr double kGroupPassPerByte = 16;
inline constexpr double kListedMatchCost = kGroupPassPerByte * kStartsPerListedMatch;
// How far below listing the matches a probe projects the group way's offer
// must lie for a count to go to groups at once: a count that lists goes
// over on the way, within its first chunks, once the matches do pass the
// switch, and never starts over.
inline constexpr double kAtOnceMargin = 2;

// The group count's steps that do more than move the groups on cost about
// what listing a match does: where a list's chunks are counted (listed
// anyway), it goes on while they stay below half its matches and one in 64
// bytes, with some slack, and gives up past that.
inline constexpr GroupCounter::Limits kGroupLimits{1.0 / 64, 0.5, 1024};

// A listed match costs about one of the group count's steps (some 20 ns,
// less where matches come in runs). A count hands the starts left to
// groups with what listing them would cost as their limit, half of it from
// the listing's pace at the switch and half from the matches counted, so
// that joins far more frequent than matches give the starts back to the
// listing soon; the probe of a long text has the least pace that goes over
// to groups. One counted by groups at once sets no limit, as the group
// count's work is bounded by the text (docs/group-count.md).
inline constexpr double kStepsPerListedMatch = 1;
inline constexpr std::size_t kDenseStepSlack = 1024;
// The probe of a long text lets its group steps run to a few a match: a
// count at once by groups costs its steps, some of them cheaper than a
// listed match (error*timeout over a log takes 2.7 a match and counts 256
// MiB in some 110 ms by groups, 170 ms by listing and switching), while
// patterns whose joins far outnumber their matches (ab*[c]cc over a-d text,
// 40 a match) give up within the probe.
inline constexpr double kProbeStepsPerMatch = 4;
inline constexpr GroupCounter::Limits kProbeLimits{kProbeStepsPerMatch / kStartsPerListedMatch,
                                                   kProbeStepsPerMatch, 256};

// A plan whose matches may run to any length: its matches may grow with the
// square of the text, so it gets a group counter (null where the pattern
// has too many positions for one). A plan of bounded matches lists them at
// about a scan's cost.
std::unique_ptr<const GroupCounter> makeCounterFor(const SearchPlan& plan);

// When a count gives up listing for counting by groups: once its matches
// pass one for every `perMatch` starts it has looked at (the chunks begun,
// done or in flight), listing costs more than the group count's pass. The
// chunks begun, not those the threads could run at once: a text of fewer
// chunks than threads would otherwise list longer on more threads.
struct DenseSwitch {
  std::size_t perMatch = kStartsPerListedMatch;
  std::atomic<std::size_t> startsBegun{0};
  std::atomic<bool> taken{false};
  std::atomic<std::size_t> matchesSeen{0};  // by the count that took it
  // Matches a start that the listing had found when it went over.
  double pace() const noexcept {
    return static_cast<double>(matchesSeen.load()) /
           static_cast<double>(std::max<std::size_t>(1, startsBegun.load()));
  }
  bool passed(std::size_t matches) const noexcept {
    return matches > startsBegun.load(std::memory_order_relaxed) / perMatch + kDenseSlack;
  }
  static constexpr std::size_t kDenseSlack = 4096;
};

// Matches a list search keeps while it counts, `standard` unless the
// engine runs as a scan: a second pass then costs a scan, and no more
// matches are kept than fit a cache (their copy out of fresh memory costs
// more than the scan).
std::size_t matchesKeptWhileCounting(const Engine& engine, std::size_t standard) noexcept;

}  // namespace gleaner::detail
