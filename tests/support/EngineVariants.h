// Every pure engine and the search strategy, with the tunings that force each
// of their paths on short texts: blocks past a memory cap of one byte,
// windows searched through live positions or block by block, the strategy
// sent to windows, to the span engine and to live positions whatever the
// costs say, its first try on the span engine given up at once or on the
// way, and literal scans split into chunks of a few bytes.
#pragma once

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engines/Engine.h"
#include "strategy/EngineTable.h"

namespace gleaner::testing {

struct EngineVariant {
  const char* name;
  detail::EngineKind kind;
  detail::EngineTuning tuning;
  bool tiny = true;   // a tuning that forces a path on short texts
  bool early = false;  // every text prepared for a caller that takes the matches as they come
};

// An engine whose texts are prepared for early answers.
class EarlyAnswers final : public detail::Engine {
 public:
  EarlyAnswers(std::shared_ptr<const detail::SearchPlan> plan, std::unique_ptr<const detail::Engine> inner)
      : Engine(std::move(plan)), inner_(std::move(inner)) {}
  std::unique_ptr<const detail::PreparedText> prepare(std::string_view text,
                                                      const detail::PrepareContext& context = {}) const override {
    detail::PrepareContext early = context;
    early.early = true;
    return inner_->prepare(text, early);
  }

 private:
  std::unique_ptr<const detail::Engine> inner_;
};

inline std::unique_ptr<const detail::Engine> makeEngine(std::shared_ptr<const detail::SearchPlan> plan,
                                                        const EngineVariant& variant) {
  auto engine = detail::makeEngine(plan, variant.kind, variant.tuning);
  if (!variant.early) return engine;
  return std::make_unique<EarlyAnswers>(std::move(plan), std::move(engine));
}

inline detail::EngineTuning tuned(std::size_t memoryCap, std::size_t blockSize, std::size_t smallWindow,
                                  double windowShare, std::int64_t shortMatch, std::size_t chunkSize) {
  detail::EngineTuning tuning;
  tuning.memoryCap = memoryCap;
  tuning.blockSize = blockSize;
  tuning.smallWindow = smallWindow;
  tuning.windowShare = windowShare;
  tuning.shortMatch = shortMatch;
  tuning.chunkSize = chunkSize;
  tuning.spanShare = 0;  // the path asked for, without the span engine's first try
  return tuning;
}

// The strategy's first try on the span engine, given up after `slack` bytes
// of scanning and as soon as a start is tried more often than every
// `every` bytes; the starts left go to the choice by cost.
inline detail::EngineTuning spanFirst(double slack, double every) {
  detail::EngineTuning tuning;
  tuning.spanSlack = slack;
  tuning.spanShare = 1;
  tuning.spanStartCharge = every;
  tuning.spanScanCharge = 1;
  tuning.spanStepCharge = 0;
  tuning.spanRarity = 1e9;
  tuning.chunkSize = 5;
  return tuning;
}

// Each engine of the table as it stands, then the tunings that force paths.
// No span engine try in the chain, so that an early look comes first, given
// up after `slack` bytes; windows or live positions after it.
inline detail::EngineTuning earlyThen(double windowShare, std::size_t chunkSize) {
  detail::EngineTuning tuning = spanFirst(6, 3);
  tuning.spanRarity = -1e9;  // no try: the chain begins with windows
  tuning.windowShare = windowShare;
  tuning.chunkSize = chunkSize;
  return tuning;
}

inline const std::vector<EngineVariant>& engineVariants() {
  using detail::EngineKind;
  static const std::vector<EngineVariant> variants = [] {
    std::vector<EngineVariant> all;
    for (const detail::EngineRow& row : detail::engineTable()) all.push_back({row.name, row.kind, {}, false});
    const EngineVariant tunings[] = {
      {"live in blocks of 3", EngineKind::live, tuned(1, 3, 256, 1, 64, 1 << 20)},
      {"windows in chunks of 5", EngineKind::windows, tuned(256 << 20, 0, 256, 1, 64, 5), false},
      {"windows through live positions", EngineKind::windows, tuned(256 << 20, 0, 0, 1, 64, 7)},
      {"windows in blocks of 4", EngineKind::windows, tuned(1, 4, 0, 1, 64, 3)},
      {"automatic, windows always", EngineKind::automatic, tuned(256 << 20, 0, 2, 1e12, 0, 6)},
      {"automatic, never windows, short matches", EngineKind::automatic, tuned(256 << 20, 0, 256, 0, 1 << 20, 1 << 20)},
      {"automatic, never windows, blocks", EngineKind::automatic, tuned(1, 5, 256, 0, 0, 1 << 20)},
      {"automatic, span first, given up at once", EngineKind::automatic, spanFirst(0, 1e9)},
      {"automatic, span first, given up on the way", EngineKind::automatic, spanFirst(6, 3)},
      // The early look before windows and before live positions, given up on the way.
      {"automatic, early, then windows", EngineKind::automatic, earlyThen(1e12, 6), true, true},
      {"automatic, early, then live", EngineKind::automatic, earlyThen(0, 1 << 20), true, true},
    };
    all.insert(all.end(), std::begin(tunings), std::end(tunings));
    return all;
  }();
  return variants;
}

}  // namespace gleaner::testing
