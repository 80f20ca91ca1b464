// Searching through live positions: over the whole text when they fit the
// memory cap, else block by block, each block's starts with the live
// positions of the stretch their matches can reach.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

#include "engines/Engine.h"
#include "plan/EngineTuning.h"
#include "plan/Program.h"

namespace gleaner::detail {

// The text prepared for runs through the whole text's live positions.
std::unique_ptr<const PreparedText> prepareWholeLive(const Program& program, std::string_view text,
                                                     const PrepareContext& context);
// The text prepared for runs block by block, each block's starts with the
// live positions of the stretch their matches lie in; null where some
// block's matches may run further than a block past it.
std::unique_ptr<const PreparedText> prepareLiveBlocks(const Program& program, const EngineTuning& tuning,
                                                      std::string_view text, const PrepareContext& context);

// The starts of a block: the largest block whose stretch, a block long and
// as much again for the matches that run past it, fits the cap once for each
// of `threads` and once more.
std::size_t blockStarts(const Program& program, const EngineTuning& tuning, unsigned threads) noexcept;

// An upper bound on the end of every match that starts before `from`:
// each step taken as far as it can go, a variable step to the end of its
// run. Scans at most `limit` bytes past `from`; returns kFar beyond them.
inline constexpr std::size_t kFar = static_cast<std::size_t>(-1);
std::size_t reachFrom(const Program& program, std::string_view text, std::size_t from, std::size_t limit);

// Runs `starts` in slices of a MiB of starts, with receiver.checkpoint()
// before each; `slice(range)` runs one and returns false to stop.
template <class Slice>
bool runInSlices(MatchReceiver& receiver, StartRange starts, std::size_t end, Slice&& slice) {
  constexpr std::size_t kSlice = std::size_t{1} << 20;
  for (std::size_t from = starts.begin; from < std::min(starts.end, end);) {
    receiver.checkpoint();
    const std::size_t to = std::min({starts.end, end, from + kSlice});
    if (!slice(StartRange{from, to})) return false;
    from = to;
  }
  return true;
}

}  // namespace gleaner::detail
