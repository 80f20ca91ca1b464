// The choices made inside a text's preparation and runs, for one stretch of
// it: whether live positions cover a stretch at once or block by block, and
// how a window is searched. Kept beside the planner so that every size at
// which the search changes course is in one place.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "engines/Engine.h"
#include "plan/EngineTuning.h"
#include "plan/Program.h"

namespace gleaner::detail {

// Live positions over `text`: the whole text's when they fit the memory
// cap, else blocks of starts, each with the live positions of the stretch
// its matches lie in; where some block's matches may run further than a
// block past it, the whole text's all the same.
std::unique_ptr<const PreparedText> prepareLive(const Program& program, const EngineTuning& tuning,
                                                std::string_view text, const PrepareContext& context);

enum class WindowRun {
  span,    // small: the span engine's walk from each start
  shared,  // other runs take starts of it too: its live positions prepared once for all
  live,    // its own live positions, built in reused memory
  layout,  // past the memory cap: prepareLive's choice
};

WindowRun windowRun(const Program& program, const EngineTuning& tuning, std::size_t windowSize,
                    bool sharedWithOtherRuns) noexcept;

}  // namespace gleaner::detail
