// The windows as the planner sees them: a try that knows its cost once it
// has found the literal's occurrences, and gives up there where the windows
// would cost more than a share of the whole text's live positions.
#include <cmath>

#include "engines/windows/WindowSearch.h"
#include "strategy/Ways.h"

namespace gleaner::detail {
namespace {

class WindowWay final : public Way {
 public:
  explicit WindowWay(const PlanParts& parts) : parts_(parts) {
    if (const Literal* literal = parts.program.required())
      perByte_ = std::exp(literal->commonness()) * parts.tuning.spanStartCharge * std::exp(parts.tuning.spanRarity);
  }
  EngineKind kind() const noexcept override { return EngineKind::windows; }

  std::optional<Offer> offer(const TextShape& shape) const override {
    if (!parts_.program.required()) return std::nullopt;
    return Offer{static_cast<double>(shape.left()) * perByte_,
                 parts_.tuning.windowShare * liveCost(parts_.program, shape.length)};
  }

  std::unique_ptr<const PreparedText> prepare(std::string_view text, const PrepareContext& context,
                                              ScanCost bound, Handover) const override {
    auto windows = findWindows(parts_.program, parts_.tuning, text, context, bound);
    if (!windows) {
      if (bound != kNoBound) return nullptr;
      // More candidates than the memory cap holds: the whole text is one window.
      windows = std::vector<Window>{{0, text.size(), text.size()}};
    }
    return prepareWindows(parts_.program, parts_.span, parts_.tuning, text, std::move(*windows), context);
  }

 private:
  const PlanParts& parts_;
  double perByte_ = 0;  // an occurrence's weight times the literal's occurrences per byte
};

}  // namespace

std::unique_ptr<const Way> makeWindowWay(const PlanParts& parts) { return std::make_unique<WindowWay>(parts); }

}  // namespace gleaner::detail
