// A search split over threads or ranges of starts lists what one run lists:
// every engine variant prepares with a task runner of 2 and of 7 threads and
// runs its starts in ranges on them, over texts that cross every block,
// window and chunk boundary of the tiny tunings; and a stop thrown from a
// checkpoint leaves every phase of a search that finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#include "EngineMatches.h"
#include "EngineVariants.h"
#include "SeededRandom.h"

namespace gleaner {
namespace {

using detail::StartRange;

// Runs jobs on its own threads, taking them in turn from a shared counter.
class ThreadTasks final : public detail::TaskRunner {
 public:
  explicit ThreadTasks(unsigned threads) : threads_(threads) {}
  unsigned threads() const noexcept override { return threads_; }
  void run(std::size_t count, const std::function<void(std::size_t)>& job) const override {
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex mutex;
    {
      std::vector<std::jthread> pool;
      for (unsigned t = 0; t < threads_; ++t)
        pool.emplace_back([&] {
          for (std::size_t k; (k = next.fetch_add(1)) < count;) {
            try {
              job(k);
            } catch (...) {
              const std::lock_guard lock(mutex);
              if (!error) error = std::current_exception();
              next = count;
            }
          }
        });
    }
    if (error) std::rethrow_exception(error);
  }

 private:
  unsigned threads_;
};

struct Listed {
  std::vector<std::uint64_t> matches;  // offset << 20 | length
  bool ordered = true;
};

class Listing final : public detail::MatchReceiver {
 public:
  explicit Listing(Listed& into) : into_(into) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    for (std::size_t length = first; length <= last; ++length) {
      const std::uint64_t key = static_cast<std::uint64_t>(offset) << 20 | length;
      if (!into_.matches.empty() && into_.matches.back() >= key) into_.ordered = false;
      into_.matches.push_back(key);
    }
    return true;
  }

 private:
  Listed& into_;
};

// The matches of `text`, prepared with `tasks` and run in ranges of `range`
// starts on them, each range into a list of its own, joined in order.
std::vector<std::uint64_t> splitSearch(const detail::Engine& engine, std::string_view text,
                                       const ThreadTasks* tasks, std::size_t range, bool& ordered) {
  const auto prepared = engine.prepare(text, {nullptr, tasks});
  const std::size_t ranges = text.size() / range + 1;
  std::vector<Listed> lists(ranges);
  const auto job = [&](std::size_t k) {
    Listing listing(lists[k]);
    prepared->run(listing, StartRange{k * range, std::min(text.size(), (k + 1) * range)});
  };
  if (tasks)
    tasks->run(ranges, job);
  else
    for (std::size_t k = 0; k < ranges; ++k) job(k);
  std::vector<std::uint64_t> all;
  for (const Listed& list : lists) {
    ordered = ordered && list.ordered;
    all.insert(all.end(), list.matches.begin(), list.matches.end());
  }
  return all;
}

std::string lettersText(std::size_t size, std::uint64_t seed, const char* letters, std::size_t count) {
  testing::SeededRandom random(seed);
  std::string text(size, ' ');
  for (char& c : text) c = letters[random.below(count)];
  return text;
}

TEST(EngineSplitTest, ThreadsAndRangesListWhatOneRunLists) {
  const char* patterns[] = {"a*b", "ab*[!,c]ba", "*[a,b]c", "b?a", "c*", "a?*[!,c]?b", "aab"};
  const std::string text = lettersText(700, 11, "aabbc", 5);
  for (const char* pattern : patterns) {
    const auto plan = detail::planPattern(pattern, CaseMode::exact);
    for (const testing::EngineVariant& variant : testing::engineVariants()) {
      SCOPED_TRACE(std::string(variant.name) + ", " + pattern);
      const auto engine = testing::makeEngine(plan, variant);
      bool ordered = true;
      const auto one = splitSearch(*engine, text, nullptr, text.size() + 1, ordered);
      ASSERT_TRUE(ordered);
      for (unsigned threads : {2u, 7u}) {
        const ThreadTasks tasks(threads);
        // Ranges of one start, of a few, and of many: each crosses blocks,
        // windows and chunks at another place.
        for (std::size_t range : {std::size_t{1}, std::size_t{5}, std::size_t{64}}) {
          SCOPED_TRACE(std::to_string(threads) + " threads, ranges of " + std::to_string(range));
          bool splitOrdered = true;
          EXPECT_EQ(splitSearch(*engine, text, &tasks, range, splitOrdered), one);
          EXPECT_TRUE(splitOrdered);
        }
      }
    }
  }
}

// A receiver that refuses a batch ends the run there: it hears nothing
// more, from the engine it stopped nor from one that would take the starts
// left, and what it took is the start of the whole run's list.
TEST(EngineSplitTest, ARunStoppedByItsReceiverEndsThere) {
  struct Refusing final : detail::MatchReceiver {
    explicit Refusing(std::size_t take) : take(take) {}
    bool onMatches(std::size_t offset, std::size_t, std::size_t) override {
      if (refused) calledAfter = true;
      if (offsets.size() == take) {
        refused = true;
        return false;
      }
      offsets.push_back(offset);
      return true;
    }
    std::size_t take;
    std::vector<std::size_t> offsets;
    bool refused = false, calledAfter = false;
  };
  const std::string text = lettersText(700, 13, "aabbc", 5);
  for (const char* pattern : {"a*b", "ab*[!,c]ba", "b?a"}) {
    const auto plan = detail::planPattern(pattern, CaseMode::exact);
    for (const testing::EngineVariant& variant : testing::engineVariants()) {
      SCOPED_TRACE(std::string(variant.name) + ", " + pattern);
      const auto engine = testing::makeEngine(plan, variant);
      Refusing all(std::size_t(-1));
      engine->run(text, all);
      ASSERT_GT(all.offsets.size(), 40u);
      for (std::size_t take : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
        Refusing some(take);
        engine->run(text, some);
        EXPECT_TRUE(some.refused);
        EXPECT_FALSE(some.calledAfter);
        EXPECT_TRUE(std::equal(some.offsets.begin(), some.offsets.end(), all.offsets.begin()));
      }
    }
  }
}

// Past a MiB, the backward pass reads the text in slices on the threads.
TEST(EngineSplitTest, APreparationOnThreadsListsWhatOneThreadLists) {
  const std::string text = lettersText((std::size_t{5} << 19) + 77, 12, "aabbc", 5);
  const char* patterns[] = {"ab*[!,c]b?[b]", "*[a,b]cc", "?[a,c]bab"};
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    const auto engine = detail::makeEngine(detail::planPattern(pattern, CaseMode::exact), detail::EngineKind::live);
    bool ordered = true;
    const auto one = splitSearch(*engine, text, nullptr, text.size() + 1, ordered);
    for (unsigned threads : {2u, 7u}) {
      const ThreadTasks tasks(threads);
      EXPECT_EQ(splitSearch(*engine, text, &tasks, text.size() / 3, ordered), one) << threads << " threads";
    }
    EXPECT_TRUE(ordered);
  }
}

// A receiver and a watch that count checkpoints and throw at the one asked for.
struct Stop {};
class Watching final : public detail::MatchReceiver {
 public:
  explicit Watching(std::size_t throwAt = SIZE_MAX) : throwAt_(throwAt) {}
  bool onMatches(std::size_t, std::size_t, std::size_t) override { return true; }
  void checkpoint() override {
    if (++calls == throwAt_) throw Stop{};
  }
  std::size_t calls = 0;

 private:
  std::size_t throwAt_;
};

class PrepareWatch final : public detail::WorkWatch {
 public:
  void checkpoint() override { ++calls; }
  std::size_t calls = 0;
};

// A text searched block by block finds where each block's matches may
// reach before it builds any block: that pass too looks at its watch, once
// every 64 blocks.
TEST(EngineSplitTest, FindingTheReachesOfManyBlocksLooksAtTheWatch) {
  const std::string text = lettersText(3 * 64 * 4, 6, "ab", 2);  // 256 blocks of 3 starts
  const auto engine = detail::makeEngine(detail::planPattern("a?b", CaseMode::exact), detail::EngineKind::live,
                                         testing::tuned(1, 3, 256, 1, 64, 1 << 20));
  PrepareWatch watch;
  const auto prepared = engine->prepare(text, {&watch, nullptr});
  EXPECT_GE(watch.calls, 4u);
}

// Over 4 MiB without a match, every engine variant but the span engine (that
// checks only between its runs) looks at its watch in preparation or in the
// run at least once a MiB, and a stop thrown from the run's checkpoint
// ends the run.
TEST(EngineSplitTest, EveryPhaseLooksAtItsWatchOnceAMiB) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::string text = lettersText(4 * kMiB, 5, "ab", 2);
  // Every variable step spreads over the whole text, the literal is missing
  // only at the end, and the windows of "ab" cover every byte.
  const char* patterns[] = {"a*[a,b]bbbbbbbbbbbbbbbbbbbbbbbbbc", "ab*[a,b]c", "a*c?"};
  for (const char* pattern : patterns) {
    const auto plan = detail::planPattern(pattern, CaseMode::exact);
    std::vector<testing::EngineVariant> variants;
    for (const testing::EngineVariant& variant : testing::engineVariants())
      // The span engine checks between slices of starts only; blocks of a
      // few bytes are too slow here, and blocks of 64 KiB stand for them.
      if (variant.kind != detail::EngineKind::span && variant.tuning.blockSize == 0) variants.push_back(variant);
    variants.push_back({"live in blocks of 64 KiB", detail::EngineKind::live,
                        testing::tuned(1, 1 << 16, 256, 1, 64, 1 << 20)});
    variants.push_back({"windows in blocks of 64 KiB", detail::EngineKind::windows,
                        testing::tuned(1, 1 << 16, 0, 1, 64, 1 << 20)});
    for (const testing::EngineVariant& variant : variants) {
      SCOPED_TRACE(std::string(variant.name) + ", " + pattern);
      const auto engine = testing::makeEngine(plan, variant);
      PrepareWatch watch;
      const auto prepared = engine->prepare(text, {&watch, nullptr});
      Watching run;
      prepared->run(run);
      EXPECT_GE(watch.calls + run.calls, 4u);
      if (run.calls >= 2) {
        Watching stopped(2);
        EXPECT_THROW(prepared->run(stopped), Stop);
      }
    }
  }
}

}  // namespace
}  // namespace gleaner
