// The planner: the one place that chooses how a text is searched. It asks
// each way of the engine table whether it can run on the text and what it
// would cost there, in one unit (ScanCost), and runs them as a chain: the
// tries, cheapest first, each bounded and handing the starts it gives up to
// the next, then the cheapest sure way. A way never starts over what one
// before it searched.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "strategy/EngineTable.h"
#include "strategy/Way.h"

namespace gleaner::detail {

class Planner final : public Engine, public ChainOfWays {
 public:
  // Weighs every way of the table; with `only`, runs that engine's way
  // alone, whatever it offers.
  Planner(std::shared_ptr<const SearchPlan> plan, const EngineTuning& tuning,
          std::optional<EngineKind> only = std::nullopt);

  std::unique_ptr<const PreparedText> prepare(std::string_view text,
                                              const PrepareContext& context = {}) const override;

  // Where the cheapest way is the start filter's one pass, whatever the text.
  bool runsAsAScan() const noexcept override { return runsAsAScan_; }

  // A way and what it offered for one text.
  struct Ranked {
    const Way* way;
    Offer offer;
  };
  // The ways in the order they run on a text of this shape: the tries by
  // estimate, cheapest first, then the cheapest sure way (always one);
  // the tries in `tried` (a bit for each EngineKind) left out, as they ran.
  static constexpr std::size_t kMostWays = 4;
  struct Ranking {
    std::array<Ranked, kMostWays> ways;
    std::size_t size = 0;
    std::span<const Ranked> chain() const noexcept { return {ways.data(), size}; }
  };
  Ranking rank(const TextShape& shape, std::uint32_t tried = 0) const;
  static constexpr std::uint32_t bitOf(EngineKind kind) noexcept {
    return std::uint32_t{1} << static_cast<unsigned>(kind);
  }

  // For a count of a text the group way probed (`shown`): whether the group
  // way's offer, kAtOnceMargin times over, costs no more than listing the
  // matches the probe projects, kListedMatchCost each. The chain's own
  // pass is left out of both: the group count reads the text as it does.
  static bool countsByGroups(const Way& groups, const TextShape& shown);

  // What prepare chose, for the tests: the last choice on this thread,
  // spanFirst until the span engine's try gives up and the next is chosen.
  enum class Choice { nothing, windows, span, live, spanFirst };
  static Choice lastChoice() noexcept;

 private:
  std::unique_ptr<const PreparedText> prepareFrom(std::string_view text, const PrepareContext& context,
                                                  const TextShape& shown, std::uint32_t tried) const override;

  PlanParts parts_;
  std::vector<std::unique_ptr<const Way>> ways_;
  bool alone_ = false;
  Ranking ranking_;
  bool runsAsAScan_ = false;
};

}  // namespace gleaner::detail
