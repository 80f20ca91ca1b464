// Every row runs in a forked child with a time cap (CappedRun), over one
// text of words made once, of which the 16 MiB rows take the start. What a
// row compiles is made in the child's untimed setup, but for the compile
// rows, which time the compile itself.
#include "SetBench.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CappedRun.h"
#include "Peers.h"
#include "SetPatterns.h"
#include "gleaner/UGleaner.h"

namespace gleaner::bench {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kTextSize = 64 * kMiB;
constexpr std::size_t kMostPatterns = 10000;
constexpr std::size_t kKeyless = 100;

std::string& setText() {
  static std::string text;
  if (text.empty()) text = vocabularyText(kTextSize);
  return text;
}

const std::vector<std::string>& allPatterns() {
  static const std::vector<std::string> patterns = setPatterns(kMostPatterns);
  return patterns;
}

// The first `count` of the main family, then the first `keyless` of the
// family that the key rule leaves without a key.
std::vector<std::string> firstPatterns(std::size_t count, std::size_t keyless) {
  const auto& all = allPatterns();
  std::vector<std::string> out(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::string& pattern : keylessSetPatterns(keyless)) out.push_back(std::move(pattern));
  return out;
}

// The bytes the heap holds in use, its mapped blocks among them: unlike the
// resident size, not hidden by memory earlier rows freed and the set reuses.
std::uint64_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
}

enum class How { setCount, setList, matchers, matchersList, hyperscan, compileSet, compileHyperscan };

struct Row {
  std::string name;
  std::size_t patterns;
  std::size_t keyless;
  std::size_t size;
  How how;
  unsigned threads;
  double capSeconds;
  int repeats;
  bool dropTextAfter = false;
};

MatchOptions optionsOn(unsigned threads) {
  MatchOptions options;
  options.threads = threads;
  return options;
}

std::vector<std::string> regexesOf(const std::vector<std::string>& patterns) {
  std::vector<std::string> regexes;
  for (const std::string& pattern : patterns) regexes.push_back(setRegex(pattern));
  return regexes;
}

void runRow(benchmark::State& state, const Row& row) {
  const std::vector<std::string> patterns = firstPatterns(row.patterns, row.keyless);
  const std::string_view text =
      row.how == How::compileSet || row.how == How::compileHyperscan
          ? std::string_view()
          : std::string_view(setText()).substr(0, row.size);
  std::optional<MatcherSet> set;
  std::vector<Matcher> matchers;
  std::unique_ptr<HyperscanMulti> scanner;
  std::vector<std::string> regexes;
  double compileSeconds = 0;
  std::optional<std::uint64_t> retained;
  CappedSearch work;
  const char* what = "matches";
  switch (row.how) {
    case How::setCount:
      work.setup = [&] { set.emplace(patterns, optionsOn(row.threads)); };
      work.search = [&] {
        std::uint64_t found = 0;
        for (const std::size_t n : set->count(text)) found += n;
        return found;
      };
      break;
    case How::setList:
      work.setup = [&] { set.emplace(patterns, optionsOn(row.threads)); };
      work.search = [&] { return std::uint64_t{set->findAll(text).size()}; };
      break;
    case How::matchers:
    case How::matchersList:
      work.setup = [&] {
        for (const std::string& pattern : patterns) matchers.emplace_back(pattern, optionsOn(1));
      };
      work.search = [&] {
        std::uint64_t found = 0;
        for (const Matcher& matcher : matchers)
          found += row.how == How::matchers ? matcher.count(text) : matcher.findAll(text).size();
        return found;
      };
      break;
    case How::hyperscan:
      what = "ends";
      work.setup = [&] { scanner = std::make_unique<HyperscanMulti>(regexesOf(patterns)); };
      work.search = [&] { return scanner->scan(text); };
      break;
    case How::compileSet:
      // The heap the set holds once built, a pattern.
      what = "B/pattern";
      work.search = [&] {
        const std::uint64_t before = heapInUse();
        const MatcherSet built(patterns, optionsOn(1));
        const std::uint64_t after = heapInUse();
        if (!retained) retained = after > before ? (after - before) / patterns.size() : 0;
        benchmark::DoNotOptimize(built.size());
        return *retained;
      };
      break;
    case How::compileHyperscan:
      // Translated once, untimed; the row times hs_compile_multi alone.
      what = "patterns";
      work.setup = [&] { regexes = regexesOf(patterns); };
      work.search = [&] {
        compileSeconds = HyperscanMulti(regexes).compileSeconds();
        return std::uint64_t{patterns.size()};
      };
      work.timeOfLast = [&] { return compileSeconds; };
      break;
  }
  if (row.threads > 1) state.counters["free_cores"] = freeCores();
  timeCapped(state, work, row.capSeconds, row.repeats, what);
  if (!text.empty()) state.SetBytesProcessed(static_cast<std::int64_t>(text.size()));
  if (row.dropTextAfter) setText() = std::string();
}

std::string sizeName(std::size_t size) { return std::to_string(size / kMiB) + "MiB"; }

}  // namespace

void registerSets() {
  static std::vector<std::unique_ptr<Row>> rows;
  const auto add = [](Row row) { rows.push_back(std::make_unique<Row>(std::move(row))); };
  // Two runs of the Gleaner rows, whose every run over 64 MiB may take
  // seconds while the sets are searched pattern by pattern; three of
  // Hyperscan's.
  for (auto [count, size] : {std::pair{std::size_t{100}, kTextSize}, {std::size_t{1000}, kTextSize},
                                   {kMostPatterns, 16 * kMiB}}) {
    const std::string workload = "sets/" + std::to_string(count) + " patterns/" + sizeName(size);
    add({workload + "/count/t1", count, 0, size, How::setCount, 1, 60, 2});
    add({workload + "/count/t8", count, 0, size, How::setCount, 8, 60, 2});
    if (count == 1000) add({workload + "/matchers", count, 0, size, How::matchers, 1, 60, 2});
    add({workload + "/hyperscan", count, 0, size, How::hyperscan, 1, 60, 3});
  }
  // Sets of a few patterns and a few dozen, whose keys are scanned 32
  // positions at a time, and the lists beside the counts.
  const std::string few = "sets/10 patterns/" + sizeName(kTextSize);
  add({few + "/count/t1", 10, 0, kTextSize, How::setCount, 1, 60, 3});
  add({few + "/matchers", 10, 0, kTextSize, How::matchers, 1, 60, 3});
  add({few + "/findAll/t1", 10, 0, kTextSize, How::setList, 1, 60, 3});
  add({few + "/matchers-findAll", 10, 0, kTextSize, How::matchersList, 1, 60, 3});
  const std::string dozens = "sets/30 patterns/" + sizeName(kTextSize);
  add({dozens + "/count/t1", 30, 0, kTextSize, How::setCount, 1, 60, 3});
  add({dozens + "/matchers", 30, 0, kTextSize, How::matchers, 1, 60, 3});
  const std::string hundred = "sets/100 patterns/" + sizeName(kTextSize);
  add({hundred + "/findAll/t1", 100, 0, kTextSize, How::setList, 1, 60, 2});
  // Patterns without a key, alone and beside the 1,000 of the main family
  // (whose row over the same text is above).
  const std::string keyless = "sets/keyless " + std::to_string(kKeyless) + " patterns/" + sizeName(16 * kMiB);
  add({keyless + "/count/t1", 0, kKeyless, 16 * kMiB, How::setCount, 1, 60, 2});
  add({keyless + "/matchers", 0, kKeyless, 16 * kMiB, How::matchers, 1, 60, 2});
  const std::string mixed = "sets/1000 + " + std::to_string(kKeyless) + " keyless patterns/" + sizeName(kTextSize);
  add({mixed + "/count/t1", 1000, kKeyless, kTextSize, How::setCount, 1, 60, 2});
  rows.back()->dropTextAfter = true;
  const std::string compile = "set-compile/" + std::to_string(kMostPatterns) + " patterns";
  add({compile + "/MatcherSet", kMostPatterns, 0, 0, How::compileSet, 1, 60, 2});
  add({compile + "/hs_compile_multi", kMostPatterns, 0, 0, How::compileHyperscan, 1, 60, 2});
  for (const auto& row : rows)
    benchmark::RegisterBenchmark(row->name.c_str(), [r = row.get()](benchmark::State& s) { runRow(s, *r); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace gleaner::bench
