// Rows are registered in the order their texts are made, and one text is
// kept at a time, so that the large ones never pile up in memory. Times are
// wall-clock: a search may run on several threads.
#include "ScaleBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BenchInputs.h"
#include "CappedRun.h"
#include "Peers.h"
#include "RegexTranslation.h"
#include "gleaner/UGleaner.h"

namespace gleaner::bench {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

const char* const kMetaPattern = "<*[ ,#13,#10]meta*[!,>]>";

// One generated text, shared by the rows that use it or a prefix of it.
struct TextSource {
  std::string key;
  std::size_t size;
  std::function<std::string(std::size_t)> make;
};

std::string_view textOf(const TextSource& source, std::size_t size) {
  static std::string key;
  static std::string text;
  if (key != source.key) {
    key.clear();
    text = std::string();
    text = source.make(source.size);
    key = source.key;
  }
  return std::string_view(text).substr(0, size);
}

enum class How { count, findAll, forEach, first, hyperscan };

const char* nameOf(How how) {
  switch (how) {
    case How::count: return "count";
    case How::findAll: return "findAll";
    case How::forEach: return "forEach";
    case How::first: return "forEach-first";
    case How::hyperscan: return "hyperscan";
  }
  return "";
}

struct Row {
  std::string name;
  std::string pattern;
  bool caseSensitive;
  const TextSource* source;
  std::size_t size;
  How how;
  unsigned threads;
  double capSeconds;
  int repeats;
};

void runRow(benchmark::State& state, const Row& row) {
  const std::string_view text = textOf(*row.source, row.size);
  // Made in the child, so that no search threads exist before a fork.
  std::optional<Matcher> matcher;
  std::unique_ptr<HyperscanBlock> scanner;
  CappedSearch work;
  if (row.how == How::hyperscan) {
    work.setup = [&] {
      const auto items = widenedItems(row.pattern, row.caseSensitive);
      bool mayBeEmpty = true;
      for (const auto& item : items)
        if (item.count > 0) mayBeEmpty = false;
      scanner = std::make_unique<HyperscanBlock>(toRegex(items), mayBeEmpty);
    };
    work.search = [&] { return scanner->scan(text); };
  } else {
    work.setup = [&] {
      MatchOptions options;
      options.caseMode = row.caseSensitive ? CaseMode::exact : CaseMode::latin1;
      options.threads = row.threads;
      matcher.emplace(row.pattern, options);
    };
  }
  switch (row.how) {
    case How::count:
      work.search = [&] { return matcher->count(text); };
      break;
    case How::findAll:
      work.search = [&] {
        const auto list = matcher->findAll(text);
        return list.size();
      };
      break;
    case How::forEach:
      work.search = [&] {
        std::uint64_t found = 0;
        matcher->forEach(text, [&found](const Match&) { ++found; });
        return found;
      };
      break;
    case How::first:
      // A forEach that stops at its first match: the matches it found.
      work.search = [&] {
        std::uint64_t found = 0;
        matcher->forEach(text, [&found](const Match&) {
          ++found;
          return false;
        });
        return found;
      };
      break;
    case How::hyperscan:
      break;
  }
  // Growth ratios compare texts on either side of the cache's size.
  work.coldCache = row.name.rfind("growth/", 0) == 0 || row.name.rfind("lines/", 0) == 0;
  // The cores no other work held when the row began, for the targets that
  // need some number of them free.
  if (row.threads > 1) state.counters["free_cores"] = freeCores();
  timeCapped(state, work, row.capSeconds, row.repeats, row.how == How::hyperscan ? "ends" : "matches");
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()));
}

std::string sizeName(std::size_t size) {
  if (size % kMiB != 0) return std::to_string(size) + "B";
  return size >= (kMiB << 10) ? std::to_string(size / (kMiB << 10)) + "GiB" : std::to_string(size / kMiB) + "MiB";
}

class Rows {
 public:
  // The search `how` and, unless it is one of several thread counts past
  // the first, Hyperscan beside it.
  void add(const std::string& group, const std::string& pattern, bool caseSensitive, const TextSource& source,
           std::size_t size, How how, unsigned threads, double capSeconds) {
    // Three runs but of the 1 GiB log: the thread rows' ratios are of two
    // such bests, and one run in two or three meets the machine busy.
    const int repeats = size >= (1024 * kMiB) ? 2 : 3;
    std::string name = group + "/" + sizeName(size) + "/" + nameOf(how);
    if (threads > 1 || group.rfind("threads/", 0) == 0) name += "/t" + std::to_string(threads);
    rows_.push_back(std::make_unique<Row>(
        Row{name, pattern, caseSensitive, &source, size, how, threads, capSeconds, repeats}));
  }
  void addWithHyperscan(const std::string& group, const std::string& pattern, bool caseSensitive,
                        const TextSource& source, std::size_t size, How how, double capSeconds) {
    add(group, pattern, caseSensitive, source, size, how, 1, capSeconds);
    add(group, pattern, caseSensitive, source, size, How::hyperscan, 1, capSeconds);
  }
  void registerAll() const {
    for (const auto& row : rows_)
      benchmark::RegisterBenchmark(row->name.c_str(), [r = row.get()](benchmark::State& s) { runRow(s, *r); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
  }

 private:
  std::vector<std::unique_ptr<Row>> rows_;
};

}  // namespace

void registerScale() {
  // Sources, each made once at the largest size its rows take.
  static const TextSource log{"log", 1024 * kMiB, logText};
  static const TextSource away{"away", 64 * kMiB, literalAwayFromSamples};
  static const TextSource ab{"ab", 64 * kMiB, [](std::size_t n) { return randomAB(n, 10); }};
  static const TextSource mostly{"mostly-a", 64 * kMiB, mostlyA};
  static const TextSource ninety{"ninety-a", 64 * kMiB, ninetyPercentA};
  static const TextSource abc{"a-bc", 64 * kMiB, aThenBc};
  static const TextSource lines{"lines", 64 * kMiB, shortLines};
  static const TextSource run{"run", 32 * kMiB, runOfAWithOneB};
  static const TextSource html{"html", 256 * kMiB, htmlPage};

  static Rows rows;
  // Growth: 16 MiB, then 64 MiB, one thread.
  for (std::size_t size : {16 * kMiB, 64 * kMiB})
    rows.addWithHyperscan("growth/log error*timeout", "error*timeout", true, log, size, How::count, 20);
  // The whole log, and the eighth of it that its time is held against.
  for (std::size_t size : {128 * kMiB, 1024 * kMiB})
    rows.addWithHyperscan("big/log error*timeout", "error*timeout", true, log, size, How::count, 60);
  // The log's first match ends in its first 100 KiB.
  rows.add("big/log error*timeout", "error*timeout", true, log, 1024 * kMiB, How::first, 1, 60);
  for (unsigned threads : {1u, 2u, 4u, 8u})
    for (How how : {How::count, How::findAll, How::forEach})
      rows.add("threads/log error*timeout", "error*timeout", true, log, 256 * kMiB, how, threads, 15);
  rows.add("threads/log error*timeout", "error*timeout", true, log, 256 * kMiB, How::hyperscan, 1, 15);

  for (std::size_t size : {16 * kMiB, 64 * kMiB})
    rows.addWithHyperscan("growth/ee*zq away from samples", "ee*zq", true, away, size, How::count, 20);
  static const std::string literal163 = randomAB(163, 11);
  for (std::size_t size : {16 * kMiB, 64 * kMiB})
    rows.addWithHyperscan("growth/163-byte literal over {a,b}", literal163, true, ab, size, How::count, 20);
  for (std::size_t size : {16 * kMiB, 64 * kMiB})
    rows.addWithHyperscan("growth/bbbaba*b*[!,b]bbbaba over 95% a", "bbbaba*b*[!,b]bbbaba", true, mostly, size,
                          How::count, 20);
  for (std::size_t size : {16 * kMiB, 64 * kMiB})
    rows.addWithHyperscan("growth/a*b forEach over a+bc", "a*b", true, abc, size, How::forEach, 20);
  // Matches that grow with the square of the text (8.7 * 10^10 at 64 MiB),
  // counted by groups: the time must grow with the text, and with threads.
  const char* const lateMatches = "aabaaa*a*[!,b]ababab";
  for (std::size_t size : {16 * kMiB, 64 * kMiB})
    rows.addWithHyperscan("growth/aabaaa*a*[!,b]ababab over 90% a", lateMatches, true, ninety, size, How::count, 30);
  for (unsigned threads : {1u, 8u})
    rows.add("threads/aabaaa*a*[!,b]ababab over 90% a", lateMatches, true, ninety, 64 * kMiB, How::count,
             threads, 30);

  // One pattern written two ways: "*?" 8,000 times, and "?" 8,000 times
  // then "*", over 80,000 "x" (2,592,108,001 matches each).
  static const TextSource xs{"x", 80000, [](std::size_t n) { return std::string(n, 'x'); }};
  std::string starQuestion, questionsThenStar(8000, '?');
  for (int k = 0; k < 8000; ++k) starQuestion += "*?";
  questionsThenStar += '*';
  rows.add("equivalent/(*?) x 8000 over x", starQuestion, true, xs, 80000, How::count, 1, 20);
  rows.add("equivalent/? x 8000 then * over x", questionsThenStar, true, xs, 80000, How::count, 1, 20);

  for (const char* pattern : {"*[!,#10]?", "*[a-z]?", "?*[!,#10]"})
    for (std::size_t size : {16 * kMiB, 64 * kMiB})
      rows.addWithHyperscan(std::string("lines/") + pattern, pattern, true, lines, size, How::count, 10);

  for (std::size_t k : {30u, 62u, 63u, 200u}) {
    std::string pattern = "a";
    pattern.append(k, '?');
    pattern += 'b';
    rows.addWithHyperscan("fixed-run/a+" + std::to_string(k) + "?+b", pattern, true, run, 32 * kMiB, How::count, 10);
  }

  for (unsigned threads : {1u, 2u, 4u, 8u})
    for (How how : {How::count, How::findAll, How::forEach})
      rows.add("threads/html meta", kMetaPattern, false, html, 256 * kMiB, how, threads, 15);
  rows.add("threads/html meta", kMetaPattern, false, html, 256 * kMiB, How::hyperscan, 1, 15);

  // No cliffs: the same text at sizes on both sides of the tuning's thresholds
  // (the 4 MiB chunk and density probe among them).
  static const std::string literal70 = randomAB(70, 12);
  static const TextSource planted{"planted", 16 * kMiB, [](std::size_t n) {
                                    // Four times the literal and an "a", all within the first 4,000,000 bytes.
                                    std::string text = randomAB(n, 13);
                                    for (std::size_t k = 1; k <= 4; ++k)
                                      text.replace(k * 800000, 71, literal70 + "a");
                                    return text;
                                  }};
  for (std::size_t size : {std::size_t{4000000}, 4 * kMiB, std::size_t{4500000}, 8 * kMiB, 16 * kMiB})
    rows.add("cliff/70-byte literal *[a]a over {a,b}", literal70 + "*[a]a", true, planted, size, How::count, 1, 20);
  static const TextSource ad{"a-d", 16 * kMiB, [](std::size_t n) { return randomLetters(n, 4, 14); }};
  for (const char* pattern : {"ab*[c]cc", "ad*[a,c]ab"})
    for (std::size_t size : {kMiB, 4 * kMiB, 16 * kMiB})
      rows.add(std::string("cliff/") + pattern + " over a-d", pattern, true, ad, size, How::count, 1, 20);

  rows.registerAll();
}

}  // namespace gleaner::bench
