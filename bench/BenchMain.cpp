// Gleaner's engine and its peers side by side on the same workloads. Each
// peer that does the same job is checked against Gleaner's list before it
// is timed. Run with --benchmark_filter=REGEX to pick workloads or engines.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "compile/ElementCompiler.h"
#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#include "EngineMatches.h"
#include "Peers.h"
#include "ReferenceEngine.h"
#include "RegexTranslation.h"
#include "FindAllBench.h"
#include "PlannerSetBench.h"
#include "ScaleBench.h"
#include "SetBench.h"
#include "Utf8Bench.h"
#include "gleaner/UGleaner.h"

namespace gleaner::bench {
namespace {

const char* const kMetaPattern = "<*[ ,#13,#10]meta*[!,>]>";

// Which peers a workload runs beside Gleaner's own rows.
enum Peers : unsigned {
  kReference = 1,   // the depth-first reference finishes within seconds
  kPcre2 = 2,       // PCRE2's DFA and JIT matchers finish within seconds
  kHyperscan = 4,   // the pattern translates into a regular expression of reasonable size
  kFloors = 8,      // memchr and vector-fill floors
  kMatcherList = 16, // Matcher::findAll and the component store the list within memory
  kSpan = 32,        // the span engine finishes within seconds
  kScanFloor = 64    // memchr over the whole text, for a byte that is not in it
};

struct Workload {
  std::string name;
  std::string pattern;
  bool caseSensitive;
  std::function<std::string()> makeText;
  unsigned peers;
};

// Texts and result lists are made once, on first use, so that a filtered
// run pays only for what it runs.
struct Prepared {
  std::string text;
  std::vector<TMatchPos> gleaner;
  std::string regex;
  bool mayBeEmpty = false;
  int firstByte = -1;
};

std::vector<detail::PatternItem> compiledItems(const Workload& w) {
  return detail::planPattern(w.pattern, w.caseSensitive ? CaseMode::exact : CaseMode::latin1)->items;
}

// The Matcher of a row's own columns: one thread, as the targets say.
Matcher oneThreadMatcher(const Workload& w) {
  MatchOptions options;
  options.caseMode = w.caseSensitive ? CaseMode::exact : CaseMode::latin1;
  options.threads = 1;
  return Matcher(w.pattern, options);
}

Prepared& prepare(const Workload& w) {
  static std::map<std::string, std::unique_ptr<Prepared>> cache;
  auto& slot = cache[w.name];
  if (!slot) {
    slot = std::make_unique<Prepared>();
    slot->text = w.makeText();
    for (const Match& m : Matcher(w.pattern, w.caseSensitive).findAll(slot->text))
      slot->gleaner.push_back({static_cast<std::int32_t>(m.offset + 1), static_cast<std::int32_t>(m.length)});
    const auto items = widenedItems(w.pattern, w.caseSensitive);
    slot->regex = toRegex(items);
    slot->firstByte = firstLiteralByte(compiledItems(w));
    slot->mayBeEmpty = true;
    for (const auto& item : items)
      if (item.count > 0) slot->mayBeEmpty = false;
  }
  return *slot;
}

void report(benchmark::State& state, const Prepared& p, std::size_t found, const char* what = "matches") {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.text.size()));
  state.counters[what] = static_cast<double>(found);
  if (found)
    state.counters["per_match"] = benchmark::Counter(
        static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Skips the benchmark when a same-job engine's list differs from Gleaner's.
bool sameList(benchmark::State& state, const Prepared& p, const std::vector<TMatchPos>& list,
              const char* engine) {
  if (list == p.gleaner) return true;
  state.SkipWithError((std::string(engine) + " gives a different list (" + std::to_string(list.size()) +
                       " against " + std::to_string(p.gleaner.size()) + ")")
                          .c_str());
  return false;
}

// Resident memory in bytes, from /proc; 0 where that is not available.
std::size_t statusField(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field))) * 1024;
  return 0;
}

// Runs `run` once and reports the peak resident growth meanwhile (Linux:
// resets the peak first), in MiB and, when there are matches, per match.
void reportPeak(benchmark::State& state, std::size_t found, const std::function<void()>& run) {
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const std::size_t before = statusField("VmRSS:");
  run();
  const std::size_t high = statusField("VmHWM:");
  const std::size_t peak = high > before ? high - before : 0;
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
  if (found) state.counters["peak_B/match"] = static_cast<double>(peak) / static_cast<double>(found);
}

void gleanerEngine(benchmark::State& state, const Workload& w) {
  Prepared& p = prepare(w);
  const Matcher matcher = oneThreadMatcher(w);
  std::size_t found = 0;
  for (auto _ : state) {
    auto list = matcher.findAll(p.text);
    found = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  report(state, p, found);
  reportPeak(state, found, [&] { benchmark::DoNotOptimize(matcher.findAll(p.text).data()); });
}

// The engine alone: counts the matches instead of storing them, which
// separates its own work from the cost of the list's memory.
void gleanerCountOnly(benchmark::State& state, const Workload& w, detail::EngineKind kind) {
  Prepared& p = prepare(w);
  const auto engine = detail::makeEngine(
      detail::planPattern(w.pattern, w.caseSensitive ? CaseMode::exact : CaseMode::latin1), kind);
  std::size_t found = 0;
  for (auto _ : state) {
    testing::MatchCounter counter;
    engine->run(p.text, counter);
    found = counter.matches;
    benchmark::DoNotOptimize(found);
  }
  report(state, p, found);
}

// Matcher::count on one thread: what a user gets, without a list.
void matcherCount(benchmark::State& state, const Workload& w) {
  Prepared& p = prepare(w);
  const Matcher matcher = oneThreadMatcher(w);
  std::size_t found = 0;
  for (auto _ : state) {
    found = matcher.count(p.text);
    benchmark::DoNotOptimize(found);
  }
  report(state, p, found);
}

// The engines of the table that run alone beside the Matcher, each as
// "<name>-count-only"; `perStart` ones run only where a workload allows the
// span engine's cost.
std::vector<detail::EngineRow> engineRows() {
  std::vector<detail::EngineRow> rows;
  for (const detail::EngineRow& row : detail::engineTable())
    if (row.benchRow) rows.push_back(row);
  return rows;
}

void componentFindFirst(benchmark::State& state, const Workload& w, bool withHandler) {
  Prepared& p = prepare(w);
  TGleaner finder(nullptr);
  finder.writeCaseSensitive(w.caseSensitive);
  finder.writeText(p.text);
  finder.writePattern(w.pattern);
  std::int64_t told = 0;
  if (withHandler) finder.OnFoundMatch = [&told](std::int32_t) { ++told; };
  std::size_t found = 0;
  for (auto _ : state) {
    TMatchPos pos;
    finder.findFirst(pos);
    found = finder.matches().size();
    benchmark::DoNotOptimize(pos);
  }
  report(state, p, found);
  // One search by a new component, whose list then holds every match.
  reportPeak(state, found, [&] {
    TGleaner fresh(nullptr);
    fresh.writeCaseSensitive(w.caseSensitive);
    fresh.writeText(p.text);
    fresh.writePattern(w.pattern);
    TMatchPos pos;
    fresh.findFirst(pos);
    benchmark::DoNotOptimize(pos);
  });
}

// One of the two ways of running PCRE2's DFA matcher over every start.
using DfaForm = std::vector<TMatchPos> (Pcre2Dfa::*)(std::string_view);

void dfa(benchmark::State& state, const Workload& w, DfaForm form, const char* name) {
  Prepared& p = prepare(w);
  Pcre2Dfa dfa(p.regex);
  if (!sameList(state, p, (dfa.*form)(p.text), name)) return;
  std::size_t found = 0;
  for (auto _ : state) found = (dfa.*form)(p.text).size();
  report(state, p, found);
}

void hyperscan(benchmark::State& state, const Workload& w) {
  Prepared& p = prepare(w);
  HyperscanBlock scanner(p.regex, p.mayBeEmpty);
  std::size_t ends = 0;
  for (auto _ : state) ends = scanner.scan(p.text);
  report(state, p, ends, "ends");
}

void jitLeftmost(benchmark::State& state, const Workload& w) {
  Prepared& p = prepare(w);
  Pcre2JitLeftmost jit(p.regex);
  std::size_t found = 0;
  for (auto _ : state) found = jit.findAll(p.text).size();
  report(state, p, found, "leftmost");
}

void memchrFloor(benchmark::State& state, const Workload& w) {
  Prepared& p = prepare(w);
  std::size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    const char* at = p.text.data();
    const char* const end = at + p.text.size();
    while ((at = static_cast<const char*>(std::memchr(at, p.firstByte, static_cast<std::size_t>(end - at))))) {
      ++hits;
      ++at;
    }
    benchmark::DoNotOptimize(hits);
  }
  report(state, p, hits, "bytes_found");
}

// One memchr pass over the whole text for a byte it does not hold: the
// floor of a search that finds nothing, which reads every byte once.
void memchrScanFloor(benchmark::State& state, const Workload& w) {
  Prepared& p = prepare(w);
  bool present[256] = {};
  for (const unsigned char c : p.text) present[c] = true;
  int absent = 0;
  while (absent < 255 && present[absent]) ++absent;
  for (auto _ : state) benchmark::DoNotOptimize(std::memchr(p.text.data(), absent, p.text.size()));
  report(state, p, 0, "bytes_found");
}

// Filling a reserved vector with the same pairs: the floor for a list of
// 8-byte TMatchPos (the component's entries) or of 16-byte Match (findAll's).
template <class Entry>
void vectorFill(benchmark::State& state, const Workload& w) {
  Prepared& p = prepare(w);
  for (auto _ : state) {
    std::vector<Entry> list;
    list.reserve(p.gleaner.size());
    for (const TMatchPos& m : p.gleaner)
      list.push_back({static_cast<decltype(Entry{}.length)>(m.position), static_cast<decltype(Entry{}.length)>(m.length)});
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
  report(state, p, p.gleaner.size());
}

void reference(benchmark::State& state, const Workload& w) {
  Prepared& p = prepare(w);
  const auto items = compiledItems(w);
  if (!sameList(state, p, testing::referenceMatches(items, p.text, w.caseSensitive), "reference")) return;
  std::size_t found = 0;
  for (auto _ : state) found = testing::referenceMatches(items, p.text, w.caseSensitive).size();
  report(state, p, found);
}

std::vector<Workload> workloads() {
  std::vector<Workload> all;
  constexpr unsigned kUsual = kPcre2 | kHyperscan | kFloors | kMatcherList | kSpan;
  for (auto [name, size] : {std::pair{"64KiB", 64u << 10}, {"1MiB", 1u << 20}, {"16MiB", 16u << 20}})
    all.push_back({std::string("html-meta/") + name, kMetaPattern, false,
                   [size = size] { return htmlPage(size); }, kUsual | (size <= (1u << 20) ? unsigned{kReference} : 0u)});
  all.push_back({"pages-heads/16MiB", kMetaPattern, false, [] { return pagesWithHeads(16u << 20); },
                 kHyperscan | kMatcherList | kFloors});
  all.push_back({"html-meta-sparse/16MiB", kMetaPattern, false,
                 [] { return sparseHtmlPage(16u << 20, 10000); }, kHyperscan | kFloors | kMatcherList});
  for (const char* pattern : {"a?c", "th*[a-z]e"})
    all.push_back({std::string("words-1MiB/") + pattern, pattern, false,
                   [] { return lowercaseWords(1u << 20); }, kUsual | kReference});
  all.push_back({"english-1MiB/th*[a-z]e", "th*[a-z]e", false, [] { return englishWords(1u << 20); },
                 kHyperscan | kMatcherList | kFloors});
  for (const char* pattern : {"*a*", "*a*a*", "*a*a*a*"})
    for (std::size_t size : {300u, 1000u, 3000u}) {
      // The reference's work grows like size^(variable items + 1): only "*a*"
      // up to 1000 bytes finishes within seconds.
      const bool quick = std::strlen(pattern) == 3 && size <= 1000;
      all.push_back({std::string("run-a") + std::to_string(size) + "/" + pattern, pattern, false,
                     [size] { return std::string(size, 'a'); }, kUsual | (quick ? unsigned{kReference} : 0u)});
    }
  for (std::size_t size : {1024u, 4096u})
    all.push_back({"star/" + std::to_string(size / 1024) + "KiB", "*", false,
                   [size] { return lowercaseWords(size); }, kUsual | kReference});
  // Searches that find nothing: the work must follow the text, not its square.
  for (auto [name, size] : {std::pair{"64KiB", 64u << 10}, {"256KiB", 256u << 10}, {"16MiB", 16u << 20}}) {
    const std::string at = std::string("/") + name;
    const unsigned span = size <= (64u << 10) ? unsigned{kSpan} : 0u;
    const unsigned scan = size <= (64u << 10) ? unsigned{kScanFloor} : 0u;
    all.push_back({"none/a*b" + at, "a*b", true, [size = size] { return std::string(size, 'a'); },
                   kHyperscan | kMatcherList | span | scan});
    all.push_back({"none/a*bb" + at, "a*bb", true,
                   [size = size] {
                     std::string text;
                     while (text.size() < size) text += "ab";
                     return text;
                   },
                   kHyperscan | kMatcherList | span | scan});
    all.push_back({"none/*b" + at, "*b", true, [size = size] { return std::string(size, 'a'); },
                   kHyperscan | kMatcherList | span | scan});
    all.push_back({"none/href*.pdf\"" + at, "href*.pdf\"", false, [size = size] { return htmlPage(size); },
                   kHyperscan | kMatcherList | kSpan | scan});
  }
  // Output-bound: every match listed.
  all.push_back({"html-tags/256KiB", "<*>", false, [] { return htmlPage(256u << 10); },
                 kFloors | kMatcherList | kHyperscan});
  // Real pages where the system has them (tags with attributes, far more
  // of them), else the generated page; the name says which.
  const bool installed = !installedHtmlPages(1).empty();
  all.push_back({installed ? "installed-html-tags/256KiB" : "generated-html-tags/256KiB", "<*>", false,
                 [installed] { return installed ? installedHtmlPages(256u << 10) : htmlPage(256u << 10); },
                 kFloors | kMatcherList});
  // Long literals, which a walk re-checks byte by byte at every start.
  all.push_back({"long-literal/a1M-in-a2M", std::string(1000000, 'a'), true,
                 [] { return std::string(2000000, 'a'); }, kMatcherList});
  all.push_back({"long-literal/ab50k-in-ab1M", [] {
                   std::string p;
                   for (int i = 0; i < 50000; ++i) p += "ab";
                   return p;
                 }(), true,
                 [] {
                   std::string t;
                   for (int i = 0; i < 1000000; ++i) t += "ab";
                   return t;
                 },
                 kMatcherList});
  return all;
}

void registerAll() {
  static const std::vector<Workload> all = workloads();
  for (const Workload& w : all) {
    auto add = [&](const char* engine, auto function) {
      // Three repetitions, of which the report keeps the quickest: a row
      // of microseconds on a shared machine moves by half between runs.
      benchmark::RegisterBenchmark((w.name + "/" + engine).c_str(), [&w, function](benchmark::State& s) {
        function(s, w);
      })->Unit(benchmark::kMicrosecond)->Repetitions(3);
    };
    if (w.peers & kMatcherList) add("gleaner", gleanerEngine);
    add("count", matcherCount);
    for (const detail::EngineRow& row : engineRows())
      if (!row.perStart || (w.peers & kSpan))
        add((std::string(row.name) + "-count-only").c_str(),
            [kind = row.kind](benchmark::State& s, const Workload& x) { gleanerCountOnly(s, x, kind); });
    if (w.peers & kMatcherList) {
      add("component-findFirst", [](benchmark::State& s, const Workload& x) { componentFindFirst(s, x, false); });
      add("component-findFirst-handler",
          [](benchmark::State& s, const Workload& x) { componentFindFirst(s, x, true); });
    }
    if (w.peers & kPcre2) {
      add("pcre2-dfa-anchored", [](benchmark::State& s, const Workload& x) {
        dfa(s, x, &Pcre2Dfa::anchoredAtEachStart, "pcre2-dfa-anchored");
      });
      add("pcre2-dfa-unanchored", [](benchmark::State& s, const Workload& x) {
        dfa(s, x, &Pcre2Dfa::unanchoredRestarting, "pcre2-dfa-unanchored");
      });
      add("pcre2-jit-leftmost", jitLeftmost);
    }
    if (w.peers & kHyperscan) add("hyperscan", hyperscan);
    if (w.peers & kFloors) {
      if (firstLiteralByte(compiledItems(w)) >= 0 && w.pattern[0] != '*') add("memchr-floor", memchrFloor);
      add("vector-fill-floor", vectorFill<TMatchPos>);
      add("vector-fill-floor-16B", vectorFill<Match>);
    }
    if (w.peers & kScanFloor) add("memchr-scan", memchrScanFloor);
    if (w.peers & kReference) add("reference", reference);
  }
}

}  // namespace
}  // namespace gleaner::bench

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], gleaner::bench::kMeasureChild) == 0)
    return gleaner::bench::measureChild(argv + 2);
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("gleaner_build", GLEANER_BENCH_BUILD_TYPE);
#if defined(__clang__)
  benchmark::AddCustomContext("compiler", "Clang " __clang_version__);
#elif defined(__GNUC__)
  benchmark::AddCustomContext("compiler", "GCC " __VERSION__);
#endif
  benchmark::AddCustomContext("pcre2", gleaner::bench::pcre2Version());
  benchmark::AddCustomContext("hyperscan", gleaner::bench::hyperscanVersion());
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  gleaner::bench::registerAll();
  gleaner::bench::registerScale();
  gleaner::bench::registerSets();
  gleaner::bench::registerFindAll();
  gleaner::bench::registerUtf8();
  gleaner::bench::registerPlannerSet();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
