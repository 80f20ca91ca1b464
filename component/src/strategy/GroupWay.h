// The group count as the planner sees it: a way for counts only, whose cost
// is the text times the groups alive, as a probe of the text's start shows
// it. A count goes to it at once where it costs less than listing the
// matches the probe projects (Planner::countsByGroups); elsewhere the count
// lists and may hand the chunks left over to it on the way (DenseSwitch).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "engines/groups/GroupCounter.h"
#include "plan/SearchPlan.h"
#include "strategy/Way.h"

namespace gleaner::detail {

class GroupWay final : public Way {
 public:
  // Null where the plan gets no group counter (makeCounterFor).
  static std::unique_ptr<const GroupWay> make(const SearchPlan& plan);
  explicit GroupWay(std::unique_ptr<const GroupCounter> counter) : counter_(std::move(counter)) {}

  EngineKind kind() const noexcept override;
  // What a probe of a text of 4 MiB or more shows, over a 128th of it (128
  // KiB to 512 KiB): the matches it projects per byte and the group steps a
  // match; nothing measured for a shorter text, or where the probe gave up.
  TextShape probe(std::string_view text, const GroupCounter::Context& context) const;
  // For a probed text whose group steps stay within kProbeStepsPerMatch a
  // match: the text times the groups alive (one for the pass, and the
  // probe's steps a byte), each byte's pass kGroupPassPerByte.
  std::optional<Offer> offer(const TextShape& shape) const override;
  // Counts only: nothing to run over starts.
  std::unique_ptr<const PreparedText> prepare(std::string_view, const PrepareContext&, ScanCost,
                                              Handover) const override {
    return nullptr;
  }
  const GroupCounter& counter() const noexcept { return *counter_; }

 private:
  std::unique_ptr<const GroupCounter> counter_;
};

}  // namespace gleaner::detail
