// The windows as the planner sees them: a try that knows its cost once it
// has found the literal's occurrences, and gives up there where the windows
// would cost more than a share of the whole text's live positions.
#include <algorithm>
#include <cmath>

#include "engines/windows/WindowSearch.h"
#include "strategy/Ways.h"

namespace gleaner::detail {
namespace {

// How far past the bound the measured candidates' charge must lie for the
// windows to be left out: the measure is a sample of the text.
constexpr double kGivesUpPast = 2;

class WindowWay final : public Way {
 public:
  explicit WindowWay(const PlanParts& parts) : parts_(parts) {
    perOccurrence_ = parts.tuning.spanStartCharge * std::exp(parts.tuning.spanRarity);
    if (const Literal* literal = parts.program.required()) perByte_ = std::exp(literal->commonness()) * perOccurrence_;
  }
  EngineKind kind() const noexcept override { return EngineKind::windows; }

  std::optional<Offer> offer(const TextShape& shape) const override {
    if (!parts_.program.required()) return std::nullopt;
    const ScanCost bound = parts_.tuning.windowShare * liveCost(parts_.program, shape.length);
    if (shape.literalsPerByte < 0) return Offer{static_cast<double>(shape.left()) * perByte_, bound};
    // Candidates measured so many that their windows' charge alone would
    // pass the bound twice over: the windows would give up, after a scan.
    const double candidates = shape.literalsPerByte * static_cast<double>(shape.length);
    if (candidates * kWindowCharge > kGivesUpPast * bound) return std::nullopt;
    return Offer{static_cast<double>(shape.left()) * shape.literalsPerByte * perOccurrence_, bound};
  }

  std::unique_ptr<const PreparedText> prepare(std::string_view text, const PrepareContext& context,
                                              ScanCost bound, Handover next) const override {
    std::size_t candidates = 0;
    auto windows = findWindows(parts_.program, parts_.tuning, text, context, bound, &candidates);
    if (!windows) {
      if (bound != kNoBound) {
        // The text holds these candidates at least.
        if (next.shown && !text.empty())
          next.shown->literalsPerByte = std::max(next.shown->literalsPerByte,
                                                 static_cast<double>(candidates) / static_cast<double>(text.size()));
        return nullptr;
      }
      // More candidates than the memory cap holds: the whole text is one window.
      windows = std::vector<Window>{{0, text.size(), text.size()}};
    }
    return prepareWindows(parts_.program, parts_.span, parts_.tuning, text, std::move(*windows), context);
  }

 private:
  const PlanParts& parts_;
  double perOccurrence_ = 0;  // an occurrence's weight: e^spanRarity starts
  double perByte_ = 0;        // times the literal's occurrences per byte in typical text
};

}  // namespace

std::unique_ptr<const Way> makeWindowWay(const PlanParts& parts) { return std::make_unique<WindowWay>(parts); }

}  // namespace gleaner::detail
