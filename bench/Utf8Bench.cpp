// Rows utf8/<pattern>/16MiB/{bytes,utf8,unicode}: Matcher::count on one
// thread. Bytes mode searches the class "?[à-ÿ]" as its two bytes.
#include "Utf8Bench.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "SeededRandom.h"
#include "gleaner/UGleaner.h"

namespace gleaner::bench {
namespace {

// Words of ASCII letters and of accented ones, the euro sign and CJK: some
// 10 % of the characters lie beyond ASCII.
std::string utf8Words(std::size_t size) {
  const std::vector<std::string> words = {"the", "cat", "set", "<b>", "</b>", "eat", "text", "\xC3\xA9t\xC3\xA9",
                                          "caf\xC3\xA9", "\xE2\x82\xAC", "na\xC3\xAFve", "<a href=x>", "and",
                                          "\xE6\x97\xA5\xE6\x9C\xAC", "stream", "Stra\xC3\x9F" "e"};
  testing::SeededRandom random(27);
  std::string text;
  while (text.size() < size) {
    text += words[random.below(words.size())];
    text += ' ';
  }
  text.resize(size);
  return text;
}

void count(benchmark::State& state, const std::string& text, const std::string& pattern, MatchOptions options) {
  const Matcher matcher(pattern, std::move(options));
  std::size_t found = 0;
  for (auto _ : state) benchmark::DoNotOptimize(found = matcher.count(text));
  state.counters["matches"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

void registerUtf8() {
  static const std::string text = utf8Words(16u << 20);
  struct Row {
    const char* pattern;
    const char* asBytes;  // the same search in bytes mode
  };
  for (const Row row : {Row{"e?t", "e?t"}, Row{"?[\xC3\xA0-\xC3\xBF]?", "?[#195]?[#160-#191]?"},
                        Row{"<*[!,>]>", "<*[!,>]>"}}) {
    const std::string name = std::string("utf8/") + row.pattern + "/16MiB/";
    const auto add = [&](const std::string& how, std::string pattern, CaseMode mode, TextMode mode2) {
      MatchOptions options;
      options.caseMode = mode;
      options.text = mode2;
      benchmark::RegisterBenchmark((name + how).c_str(), [pattern, options](benchmark::State& s) {
        count(s, text, pattern, options);
      })->Unit(benchmark::kMillisecond)->Repetitions(3);
    };
    add("bytes", row.asBytes, CaseMode::exact, TextMode::bytes);
    add("utf8", row.pattern, CaseMode::exact, TextMode::utf8);
    add("unicode", row.pattern, CaseMode::unicode, TextMode::utf8);
  }
}

}  // namespace gleaner::bench
