/*
 * Decides whether a set's keyed patterns share one pass or scan alone, and sets that search's work
 * limit and chunk size; per-thread counters record a forced choice.
 */
#include "strategy/SetChoice.h"

#include <algorithm>

namespace gleaner::detail {

namespace {
// Counts rather than flags, so guards may nest; each must be destroyed on the thread that made it.
thread_local unsigned alwaysOnePass = 0;
thread_local unsigned alwaysKeyTable = 0;
}  // namespace

AlwaysOnePass::AlwaysOnePass(bool byKeyTable) noexcept : byKeyTable_(byKeyTable) {
  ++alwaysOnePass;
  alwaysKeyTable += byKeyTable_;
}
AlwaysOnePass::~AlwaysOnePass() {
  --alwaysOnePass;
  alwaysKeyTable -= byKeyTable_;
}
bool AlwaysOnePass::active() noexcept { return alwaysOnePass > 0; }
bool AlwaysOnePass::byKeyTable() noexcept { return alwaysKeyTable > 0; }

bool onePassPays(std::size_t keyed, double candidatesPerByte, bool byTeddy) noexcept {
  if (keyed > kMostPatternsWeighed) return true;
  const ScanCost probe = byTeddy ? kTeddyProbeCost : kSetProbeCost;
  // Without candidates, the key table's 0.8 takes 13 patterns (0.8125) to pay, Teddy's 0.15 takes
  // 3 (0.1875).
  return probe + candidatesPerByte * kSetCandidateCost < static_cast<double>(keyed) * kOwnScanCost;
}

SpanEngine::WorkLimit setVerifyLimit(const EngineTuning& tuning) {
  SpanEngine::WorkLimit limit{};
  limit.left = tuning.spanSlack;
  limit.share = 0;  // the pass credits the starts it moves over itself
  limit.startCharge = tuning.spanStartCharge;
  limit.scanCharge = tuning.spanScanCharge;
  limit.stepCharge = tuning.spanStepCharge;
  return limit;
}

std::size_t setChunkStarts(std::size_t textSize, unsigned threads) {
  constexpr std::size_t kMinChunk = std::size_t{256} << 10;
  const std::size_t most = std::max<std::size_t>(64, 8 * std::size_t{std::max(1u, threads)});
  // 100 MiB on 4 threads asks for 400 chunks, is held to 64, and gives 1,638,400 starts each; an
  // empty text gives 1, not 0.
  const std::size_t chunks = std::clamp<std::size_t>((textSize + kMinChunk - 1) / kMinChunk, 1, most);
  return std::max<std::size_t>(1, (textSize + chunks - 1) / chunks);
}

}  // namespace gleaner::detail
