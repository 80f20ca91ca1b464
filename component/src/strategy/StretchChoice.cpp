/*
 * Chooses the layout of live positions and the search of a window, mainly by weighing the
 * program's memory for a length against the tuning's cap.
 */
#include "strategy/StretchChoice.h"

#include "engines/live/LiveSearch.h"

namespace gleaner::detail {

std::unique_ptr<const PreparedText> prepareLive(const Program& program, const EngineTuning& tuning,
                                                std::string_view text, const PrepareContext& context) {
  // A null from the blocks falls through to the whole text, even past the cap.
  if (program.memoryFor(text.size()) > tuning.memoryCap)
    if (auto blocks = prepareLiveBlocks(program, tuning, text, context)) return blocks;
  return prepareWholeLive(program, text, context);
}

WindowRun windowRun(const Program& program, const EngineTuning& tuning, std::size_t windowSize,
                    bool sharedWithOtherRuns) noexcept {
  if (windowSize <= tuning.smallWindow) return WindowRun::span;
  // Tested before the memory cap, so a shared window past it is still shared.
  if (sharedWithOtherRuns) return WindowRun::shared;
  if (program.memoryFor(windowSize) <= tuning.memoryCap) return WindowRun::live;
  return WindowRun::layout;
}

}  // namespace gleaner::detail
