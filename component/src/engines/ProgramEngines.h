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

// Per text: with a required literal, the span engine first while its work
// stays within a share of the text (no preparation, one pass); then, or
// else, windows while they cost less than the whole text's live positions
// (found over the whole text, given up as soon as they pass that cost),
// else the span engine for short matches, else live positions.
class SearchStrategy final : public ProgramEngine {
 public:
  SearchStrategy(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning)
      : ProgramEngine(std::move(plan), tuning) {}
  std::unique_ptr<const PreparedText> prepare(std::string_view text,
                                              const PrepareContext& context = {}) const override;

  // The choice after the span engine's first try: windows, span or live,
  // for a text in which prepare found something to look for. The
  // context's members must outlive the result.
  std::unique_ptr<const PreparedText> prepareByCost(std::string_view text, const PrepareContext& context) const;
  // Where the start filter decides every match, which prepare then runs on
  // the span engine at once; a span share of 0 leaves the span engine out.
  bool runsAsAScan() const noexcept override { return span_.filterDecides() && tuning_.spanShare > 0; }

  // What prepare chose, for the tests: the last choice on this thread,
  // spanFirst until the span engine gives up and the choice by cost is made.
  enum class Choice { nothing, windows, span, live, spanFirst };
  static Choice lastChoice() noexcept;
};

}  // namespace gleaner::detail
