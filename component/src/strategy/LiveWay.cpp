// Live positions as the planner sees them: sure, for any plan, at a cost
// that grows with the text and the pattern's steps.
#include "strategy/StretchChoice.h"
#include "strategy/Ways.h"

namespace gleaner::detail {
namespace {

class LiveWay final : public Way {
 public:
  explicit LiveWay(const PlanParts& parts) : parts_(parts) {}
  EngineKind kind() const noexcept override { return EngineKind::live; }

  std::optional<Offer> offer(const TextShape& shape) const override {
    return Offer{liveCost(parts_.program, shape.left())};
  }

  std::unique_ptr<const PreparedText> prepare(std::string_view text, const PrepareContext& context, ScanCost,
                                              Handover) const override {
    return prepareLive(parts_.program, parts_.tuning, text, context);
  }

 private:
  const PlanParts& parts_;
};

}  // namespace

ScanCost liveCost(const Program& program, std::size_t length) noexcept {
  return static_cast<double>(program.steps().size()) * static_cast<double>(length) / 4;
}

std::unique_ptr<const Way> makeLiveWay(const PlanParts& parts) { return std::make_unique<LiveWay>(parts); }

}  // namespace gleaner::detail
