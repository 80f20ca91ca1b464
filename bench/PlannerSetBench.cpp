// Each row times the planner (the engine a Matcher runs) and every engine
// of the table run alone over one pattern and text, counting, each the
// quickest of three, and reports the planner's time against the quickest
// engine's as `ratio`. The span engine runs alone only where every match is
// short: elsewhere its walk from each start may cross the text. The
// patterns' classes take one or two letters, so that matches stay few.
#include "PlannerSetBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "EngineMatches.h"
#include "SeededRandom.h"
#include "compile/ElementCompiler.h"
#include "strategy/EngineTable.h"

namespace gleaner::bench {
namespace {

std::string randomPattern(testing::SeededRandom& random) {
  const auto letter = [&] { return static_cast<char>('a' + random.below(4)); };
  std::string pattern;
  const std::size_t items = 2 + random.below(5);
  for (std::size_t i = 0; i < items; ++i) {
    switch (random.below(6)) {
      case 0:
        pattern += '?';
        break;
      case 1:
        pattern += std::string("*[") + letter() + "]";
        break;
      case 2:
        pattern += std::string("?[") + letter() + "," + letter() + "]";
        break;
      default:
        pattern += letter();
        break;
    }
  }
  return pattern;
}

std::string randomText(testing::SeededRandom& random, std::size_t size, bool skewed) {
  std::string text(size, 'a');
  for (char& c : text)
    c = static_cast<char>(skewed ? (random.below(8) == 0 ? 'b' + random.below(3) : 'a') : 'a' + random.below(4));
  return text;
}

double secondsOf(const detail::Engine& engine, std::string_view text, std::size_t& matches) {
  double best = 1e30;
  for (int k = 0; k < 3; ++k) {
    testing::MatchCounter counter;
    const auto begun = std::chrono::steady_clock::now();
    engine.run(text, counter);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
    matches = counter.matches;
  }
  return best;
}

struct Case {
  std::string pattern;
  std::size_t size;
  bool skewed;
  std::uint64_t seed;
};

void runCase(benchmark::State& state, const Case& c) {
  testing::SeededRandom random(c.seed);
  const std::string text = randomText(random, c.size, c.skewed);
  const auto plan = detail::planPattern(c.pattern, CaseMode::exact);
  double planner = 0, fastest = 1e30;
  std::size_t matches = 0;
  for (auto _ : state) {
    planner = secondsOf(*detail::makeEngine(plan), text, matches);
    for (const detail::EngineRow& row : detail::engineTable()) {
      if (row.kind == detail::EngineKind::automatic) continue;
      if (row.kind == detail::EngineKind::span && (plan->maxLength < 0 || plan->maxLength > 64)) continue;
      std::size_t alone = 0;
      fastest = std::min(fastest, secondsOf(*detail::makeEngine(plan, row.kind), text, alone));
    }
    state.SetIterationTime(planner);
  }
  state.counters["ratio"] = planner / fastest;
  state.counters["matches"] = static_cast<double>(matches);
  state.SetBytesProcessed(static_cast<std::int64_t>(c.size));
}

}  // namespace

void registerPlannerSet() {
  static std::vector<Case> cases;
  testing::SeededRandom random(2027);
  // 64 KiB; 1 MiB past the span engine's capped slack; 4.5 MiB past the
  // literal scan's 4 MiB chunk.
  const std::size_t sizes[] = {std::size_t{64} << 10, std::size_t{1} << 20, std::size_t{4608} << 10};
  for (int k = 0; k < 16; ++k) {
    const std::string pattern = randomPattern(random);
    const bool skewed = k % 2 == 1;
    for (const std::size_t size : sizes) cases.push_back({pattern, size, skewed, 100 + static_cast<std::uint64_t>(k)});
  }
  for (const Case& c : cases) {
    const std::string name = "planner-set/" + c.pattern + (c.skewed ? " over mostly a/" : " over a-d/") +
                             std::to_string(c.size >> 10) + "KiB/automatic";
    benchmark::RegisterBenchmark(name.c_str(), [&c](benchmark::State& s) { runCase(s, c); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace gleaner::bench
