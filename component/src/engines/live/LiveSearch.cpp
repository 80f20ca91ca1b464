// The whole text's live positions when they fit the cap. Past it, the starts
// go block by block: a block's matches end before its reach, so the live
// positions of the stretch from the block's first start to its reach, built
// as if that stretch were the text, list them all.
#include "engines/live/LiveSearch.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engines/live/LivePositions.h"
#include "engines/MovedReceiver.h"
#include "scan/CharacterBits.h"
#include "scan/CheckpointPacer.h"
#include "scan/WorkCounter.h"

namespace gleaner::detail {
namespace {


class WholeText final : public PreparedText {
 public:
  explicit WholeText(const Program& program) : live_(program) {}
  bool build(std::string_view text, const PrepareContext& context) {
    length_ = text.size();
    return live_.build(text, context.watch, context.tasks);
  }
  void run(MatchReceiver& receiver, StartRange starts) const override {
    runInSlices(receiver, starts, length_ + 1, [&](StartRange slice) { return live_.run(receiver, slice); });
  }

 private:
  LivePositions live_;
  std::size_t length_ = 0;
};

// The starts in blocks on a fixed grid. A block's stretch runs from its
// first start to the reach of its last, at most a block further, which
// prepare checked for every block; built stretches are kept in a small
// cache, so that the runs of the driver, which may take a block in several
// ranges and on several threads, build each once.
class Blocks final : public PreparedText {
 public:
  Blocks(const Program& program, std::string_view text, std::size_t block, std::vector<std::size_t> reaches,
         std::size_t slots)
      : program_(program), text_(text), block_(block), reaches_(std::move(reaches)), slots_(slots) {}

  void run(MatchReceiver& receiver, StartRange starts) const override {
    const auto least = static_cast<std::size_t>(std::max<std::int64_t>(program_.minLength(), 1));
    if (text_.size() < least) return;
    const std::size_t end = std::min(starts.end, text_.size() - least + 1);
    for (std::size_t from = starts.begin; from < end;) {
      receiver.checkpoint();
      const std::size_t g = from / block_;
      const std::size_t first = g * block_;
      const std::size_t to = std::min(end, first + block_);
      const std::shared_ptr<const Stretch> stretch = stretchOf(g, receiver);
      if (stretch->any) {
        const std::size_t base = stretch->begin;
        MovedReceiver moved(receiver, base);
        stretch->live.run(moved, {from - base, to - base});
        if (moved.stopped()) return;
      }
      from = to;
    }
  }

 private:
  struct Stretch {
    explicit Stretch(const Program& program) : live(program) {}
    LivePositions live;
    std::size_t begin = 0;  // where it lies in the text
    bool any = false;
  };

  std::shared_ptr<const Stretch> stretchOf(std::size_t g, WorkWatch& watch) const {
    {
      const std::lock_guard lock(mutex_);
      for (const auto& [index, stretch] : cache_)
        if (index == g) return stretch;
    }
    auto stretch = std::make_shared<Stretch>(program_);
    std::size_t first = g * block_, last = reaches_[g];
    if (program_.characterSteps()) {
      // A stretch from a character's beginning to another's decodes as the
      // whole text does there; the starts before the block's stay out of
      // its runs.
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
      first = characterStartAtOrBefore(bytes, text_.size(), first);
      last = characterStartAtOrAfter(bytes, text_.size(), last);
    }
    stretch->begin = first;
    stretch->any = stretch->live.build(text_.substr(first, last - first), &watch);
    const std::lock_guard lock(mutex_);
    if (cache_.size() >= slots_) cache_.erase(cache_.begin());
    cache_.emplace_back(g, stretch);
    return stretch;
  }

  const Program& program_;
  std::string_view text_;
  std::size_t block_;
  std::vector<std::size_t> reaches_;  // of each block: where its stretch ends
  std::size_t slots_;
  mutable std::mutex mutex_;
  mutable std::vector<std::pair<std::size_t, std::shared_ptr<const Stretch>>> cache_;
};

}  // namespace

std::size_t blockStarts(const Program& program, const EngineTuning& tuning, unsigned threads) noexcept {
  if (tuning.blockSize > 0) return tuning.blockSize;
  // Halve until a stretch of a block and its reach fits, once for each
  // thread and once more.
  std::size_t block = std::size_t{1} << 40;
  while (block > 4096 && (threads + std::size_t{1}) * program.memoryFor(2 * block) > tuning.memoryCap) block /= 2;
  return block;
}

std::size_t reachFrom(const Program& program, std::string_view text, std::size_t from, std::size_t limit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  const std::size_t stop = from + limit;
  std::size_t at = std::min(from, length);
  for (const ProgramStep& step : program.steps()) {
    if (step.kind != StepKind::variable) {
      at = std::min(length, at + static_cast<std::size_t>(step.widest()));
    } else if (step.takesAll) {
      at = length;
    } else {
      const std::size_t to = std::min(length, std::max(stop, at));
      const std::size_t found = findFirstIn(program.set(step.stops), bytes, at, to);
      GLEANER_WORK(1 + (found - at) / 32);
      at = found == to && to < length ? kFar : found;
    }
    if (at == kFar || at > stop) return kFar;
  }
  return at;
}

std::unique_ptr<const PreparedText> prepareWholeLive(const Program& program, std::string_view text,
                                                     const PrepareContext& context) {
  if (program.findsNothingIn(text.size())) return std::make_unique<NoMatches>();
  auto prepared = std::make_unique<WholeText>(program);
  if (!prepared->build(text, context)) return std::make_unique<NoMatches>();
  return prepared;
}

std::unique_ptr<const PreparedText> prepareLiveBlocks(const Program& program, const EngineTuning& tuning,
                                                      std::string_view text, const PrepareContext& context) {
  if (program.findsNothingIn(text.size())) return std::make_unique<NoMatches>();
  const unsigned threads = context.tasks ? std::max(1u, context.tasks->threads()) : 1u;
  const std::size_t block = blockStarts(program, tuning, threads);
  // Where each block's stretch ends.
  std::vector<std::size_t> reaches;
  CheckpointPacer pacer(64, true);  // a reach scans a run, mostly short
  for (std::size_t first = 0; first < text.size(); first += block) {
    if (context.watch && pacer.due(1)) context.watch->checkpoint();
    const std::size_t reach = reachFrom(program, text, std::min(text.size(), first + block), block);
    if (reach == kFar) return nullptr;
    reaches.push_back(reach);
  }
  return std::make_unique<Blocks>(program, text, block, std::move(reaches), threads + 1);
}

}  // namespace gleaner::detail
