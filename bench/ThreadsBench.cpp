// One search over 1, 2, 4 and 8 threads: the demo pattern over a 64 MiB
// page and "*" over 16 KiB, as findAll, count and forEach. Wall-clock time,
// since the work runs on several threads.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

#include "BenchInputs.h"
#include "ThreadsBench.h"
#include "gleaner/UGleaner.h"

namespace gleaner::bench {
namespace {

struct ThreadWorkload {
  const char* name;
  const char* pattern;
  // Called by textOf once per name, so a text is built only when a benchmark first needs it.
  std::function<std::string()> makeText;
};

// Builds the text on first use and keeps it by name, so workloads must differ in name. References
// stay valid because a std::map never moves its entries.
const std::string& textOf(const ThreadWorkload& w) {
  static std::map<std::string, std::string> cache;
  auto [at, added] = cache.try_emplace(w.name);
  if (added) at->second = w.makeText();
  return at->second;
}

// Compiles the pattern before the timed loop, so only searching is measured. The benchmark's
// argument sets the threads inside one search, not the benchmark library's own threads. A `how`
// other than "findAll" or "count" runs forEach.
void search(benchmark::State& state, const ThreadWorkload& w, const char* how) {
  const std::string& text = textOf(w);
  const Matcher matcher(w.pattern, MatchOptions{.threads = static_cast<unsigned>(state.range(0))});
  std::size_t found = 0;
  const std::string kind = how;
  for (auto _ : state) {
    if (kind == "findAll") {
      auto list = matcher.findAll(text);
      found = list.size();
      benchmark::DoNotOptimize(list.data());
    } else if (kind == "count") {
      found = matcher.count(text);
    } else {
      // The visitor adds to `found`; without this reset the counter would sum over all iterations.
      found = 0;
      matcher.forEach(text, [&found](Match) { ++found; });
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["matches"] = static_cast<double>(found);
}

}  // namespace

void registerThreads() {
  // Static because the registered lambdas hold references to these entries and run after this
  // function has returned.
  static const ThreadWorkload workloads[] = {
      {"html-meta/64MiB", "<*[ ,#13,#10]meta*[!,>]>", [] { return htmlPage(64u << 20); }},
      {"star/16KiB", "*", [] { return lowercaseWords(16u << 10); }},
  };
  // 2 workloads x 3 kinds x 4 thread counts register 24 rows.
  for (const ThreadWorkload& w : workloads)
    for (const char* how : {"findAll", "count", "forEach"})
      benchmark::RegisterBenchmark((std::string("threads/") + w.name + "/" + how).c_str(),
                                   [&w, how](benchmark::State& s) { search(s, w, how); })
          ->Arg(1)->Arg(2)->Arg(4)->Arg(8)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
}

}  // namespace gleaner::bench
