// The engines that run the lowered program: live positions, windows, and
// the strategy that picks and combines them (and the span engine) per text.
// Each owns its program, a span engine over the same plan for the stretches
// it hands on, and its tuning.
#pragma once

#include <memory>

#include "engines/Engine.h"
#include "engines/SpanEngine.h"
#include "plan/EngineTuning.h"
#include "plan/Program.h"

namespace gleaner::detail {

class ProgramEngine : public Engine {
 public:
  const Program& program() const noexcept { return program_; }
  const EngineTuning& tuning() const noexcept { return tuning_; }

 protected:
  ProgramEngine(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning)
      : Engine(plan), program_(*plan), span_(plan), tuning_(tuning) {}

  Program program_;
  SpanEngine span_;
  EngineTuning tuning_;
};

// Live positions over the whole text, or block by block past the memory cap.
// Runs any plan.
class LiveEngine final : public ProgramEngine {
 public:
  LiveEngine(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning)
      : ProgramEngine(std::move(plan), tuning) {}
  std::unique_ptr<const PreparedText> prepare(std::string_view text,
                                              const PrepareContext& context = {}) const override;
};

// The windows around every occurrence of the required literal, each searched
// by the span engine or through live positions. A plan without a required
// literal has one window, the whole text.
class WindowEngine final : public ProgramEngine {
 public:
  WindowEngine(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning)
      : ProgramEngine(std::move(plan), tuning) {}
  std::unique_ptr<const PreparedText> prepare(std::string_view text,
                                              const PrepareContext& context = {}) const override;
};

// Per text: windows while they cost less than the whole text's live
// positions (found over the whole text, given up as soon as they pass that
// cost), else the span engine for short matches, else live positions.
class SearchStrategy final : public ProgramEngine {
 public:
  SearchStrategy(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning)
      : ProgramEngine(std::move(plan), tuning) {}
  std::unique_ptr<const PreparedText> prepare(std::string_view text,
                                              const PrepareContext& context = {}) const override;

  // What prepare chose, for the tests: the last choice on this thread.
  enum class Choice { nothing, windows, span, live };
  static Choice lastChoice() noexcept;
};

}  // namespace gleaner::detail
