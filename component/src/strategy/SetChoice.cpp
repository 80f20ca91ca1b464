#include "strategy/SetChoice.h"

#include <algorithm>

namespace gleaner::detail {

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
  const std::size_t chunks = std::clamp<std::size_t>((textSize + kMinChunk - 1) / kMinChunk, 1, most);
  return std::max<std::size_t>(1, (textSize + chunks - 1) / chunks);
}

}  // namespace gleaner::detail
