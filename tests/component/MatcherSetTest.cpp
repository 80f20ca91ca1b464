// MatcherSet: every pattern finds what its own Matcher finds, merged by
// offset, length and pattern; errors name the pattern; the limit and the
// budget hold over all the patterns together.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stop_token>
#include <thread>
#include <string>
#include <vector>

#include "gleaner/UGleaner.h"
#include "strategy/SetChoice.h"
#include "ErrorOf.h"
#include "SeededRandom.h"
#include "UnionOfMatchers.h"

namespace gleaner {
namespace {

using testing::errorOf;
using testing::SeededRandom;
using testing::unionOfMatchers;

// Words of a, b, c in both cases: literal patterns, their prefixes and
// suffixes, duplicates, and patterns that hold no literal at all.
std::vector<std::string> generatedSet(SeededRandom& random) {
  const auto word = [&] {
    std::string w;
    for (std::size_t n = 1 + random.below(3); n > 0; --n) w += "abcAB"[random.below(5)];
    return w;
  };
  std::vector<std::string> set;
  for (std::size_t n = 1 + random.below(7); n > 0; --n) {
    switch (random.below(6)) {
      case 0: set.push_back(word()); break;
      case 1: set.push_back(word() + "?" + word()); break;
      case 2: set.push_back(word() + "*[a-c]" + word()); break;
      case 3: set.push_back(random.below(2) ? "?[a,b]?[b,c]" : "?[!, ]?[b,C]"); break;  // no literal
      case 4:
        if (!set.empty()) set.push_back(std::string(set[random.below(set.size())]));  // a duplicate
        break;
      default:
        if (!set.empty()) {  // a prefix or a suffix of an earlier pattern
          const std::string of = set[random.below(set.size())];
          const std::size_t cut = 1 + random.below(of.size());
          set.push_back(random.below(2) ? of.substr(0, cut) : of.substr(of.size() - cut));
          if (set.back().find_first_of("[]") != std::string::npos) set.back() = of;
        }
    }
  }
  return set;
}

std::string generatedText(std::size_t size) {
  SeededRandom random(size);
  std::string text(size, ' ');
  for (char& c : text) c = "abcABC  "[random.below(8)];
  return text;
}

TEST(MatcherSetTest, FindsTheUnionOfItsPatternsMatchers) {
  // Past a few chunks, so that 2 and 7 threads split the text.
  const std::string text = generatedText(320 << 10);
  for (const CaseMode mode : {CaseMode::exact, CaseMode::latin1, CaseMode::ascii})
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      SeededRandom random(seed * 31 + static_cast<unsigned>(mode));
      const std::vector<std::string> patterns = generatedSet(random);
      MatchOptions options;
      options.caseMode = mode;
      const std::vector<SetMatch> expected = unionOfMatchers(patterns, text, options);
      std::vector<std::size_t> counts(patterns.size());
      for (const SetMatch& m : expected) ++counts[m.pattern];
      // Each thread count once as the set chooses (a small set may run its
      // patterns on their own engines) and once in the one pass.
      for (const auto& [threads, pass] : {std::pair{1u, false}, {2u, false}, {7u, false}, {1u, true}, {7u, true}}) {
        std::string trace = "threads " + std::to_string(threads) + (pass ? ", one pass" : "") + ", patterns";
        for (const std::string& p : patterns) trace += " \"" + p + "\"";
        SCOPED_TRACE(trace);
        options.threads = threads;
        std::optional<detail::AlwaysOnePass> always;
        if (pass) always.emplace();
        const MatcherSet set(patterns, options);
        ASSERT_EQ(set.size(), patterns.size());
        EXPECT_EQ(set.count(text), counts);
        EXPECT_EQ(set.findAll(text), expected);
        std::vector<SetMatch> walked;
        for (const SetMatch& m : set.matches(text)) walked.push_back(m);
        EXPECT_EQ(walked, expected);
        std::vector<SetMatch> visited;
        set.forEach(text, [&](const SetMatch& m) { visited.push_back(m); });
        EXPECT_EQ(visited, expected);
      }
    }
}

TEST(MatcherSetTest, OnePatternGivesItsMatchersResults) {
  const std::string text = "\xC9t\xE9 ETE ete";
  for (const char* pattern : {"?t?", "ete", "*", "e*[!, ]"}) {
    SCOPED_TRACE(pattern);
    const MatcherSet set({pattern});
    std::vector<SetMatch> expected;
    for (const Match& m : Matcher(pattern).findAll(text)) expected.push_back({m.offset, m.length, 0});
    EXPECT_EQ(set.findAll(text), expected);
    EXPECT_EQ(set.count(text), std::vector<std::size_t>{Matcher(pattern).count(text)});
  }
  // Unicode case in UTF-8 text: "k" finds the Kelvin sign.
  MatchOptions unicode;
  unicode.text = TextMode::utf8;
  unicode.caseMode = CaseMode::unicode;
  EXPECT_EQ(MatcherSet({"k?", "\xE2\x84\xAA"}, unicode).findAll("\xE2\x84\xAA" "a"),
            (std::vector<SetMatch>{{0, 3, 1}, {0, 4, 0}}));
}

TEST(MatcherSetTest, EqualMatchesOfSeveralPatternsComeInPatternOrder) {
  // Offset first, then length, then the pattern's index (not its text).
  const MatcherSet set({"?c", "b*", "bc", "?c"}, MatchOptions{.caseMode = CaseMode::exact});
  const std::vector<SetMatch> expected = {{1, 1, 1}, {1, 2, 0}, {1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {1, 3, 1}};
  EXPECT_EQ(set.findAll("abcd"), expected);
  std::vector<SetMatch> walked;
  for (const SetMatch& m : set.matches("abcd")) walked.push_back(m);
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(set.count("abcd"), (std::vector<std::size_t>{1, 3, 1, 1}));
}

TEST(MatcherSetTest, ABadPatternIsNamedByItsIndexOffsetAndReason) {
  const struct {
    std::vector<std::string> patterns;
    std::size_t index;
    std::int32_t offset;
    const char* reason;
  } rows[] = {
      {{"ab", "a*[b", "c"}, 1, 2, "unterminated class"},
      {{"?[a,,b]"}, 0, 1, "empty element"},
      {{"ok", "ok", "x?[#4294967296]", "*["}, 2, 2, "code too large"},  // the first bad one
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.patterns[row.index]);
    try {
      (void)MatcherSet(row.patterns);
      ADD_FAILURE() << "no error";
    } catch (const EGleaner& error) {
      EXPECT_EQ(error.patternIndex(), row.index);
      EXPECT_EQ(error.offset(), row.offset);
      EXPECT_EQ(error.reason(), row.reason);
      EXPECT_EQ(std::string(error.what()), errorOf([&] { (void)Matcher(row.patterns[row.index]); }));
    }
  }
  // An error of the options names no pattern, in an empty set too; a
  // Matcher's error names none either.
  MatchOptions unicodeOnBytes;
  unicodeOnBytes.caseMode = CaseMode::unicode;
  for (const std::vector<std::string>& patterns : {std::vector<std::string>{}, std::vector<std::string>{"a"}}) {
    try {
      (void)MatcherSet(patterns, unicodeOnBytes);
      ADD_FAILURE() << "no error";
    } catch (const EGleaner& error) {
      EXPECT_EQ(std::string(error.what()), "Matcher: unicode case needs UTF-8 text");
      EXPECT_FALSE(error.patternIndex().has_value());
    }
  }
  try {
    (void)Matcher("*[");
  } catch (const EGleaner& error) {
    EXPECT_FALSE(error.patternIndex().has_value());
  }
}

TEST(MatcherSetTest, AnEmptySetFindsNothing) {
  std::vector<std::size_t> reported;
  MatchOptions options;
  options.progress = [&](std::size_t done) { reported.push_back(done); };
  const MatcherSet set(std::vector<std::string>{}, options);
  EXPECT_TRUE(set.empty());
  EXPECT_TRUE(set.count("abc").empty());
  EXPECT_TRUE(set.findAll("abc").empty());
  EXPECT_EQ(set.matches("abc").begin(), std::default_sentinel);
  set.forEach("abc", [](const SetMatch&) { ADD_FAILURE(); });
  EXPECT_EQ(reported, (std::vector<std::size_t>{3, 3, 3, 3}));
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_EQ(errorOf([&] { (void)set.count("", stopped.get_token()); }), "Matcher: search stopped");
}

TEST(MatcherSetTest, TheLimitAndTheBudgetHoldOverAllPatternsTogether) {
  // Each pattern alone has 3 matches in "aaa"; together 6.
  const std::vector<std::string> twice = {"a", "a"};
  const auto limited = [&](std::size_t limit, std::size_t budget) {
    MatchOptions options;
    options.matchLimit = limit;
    options.memoryBudget = budget;
    return MatcherSet(twice, options);
  };
  const std::string tooMany = "Matcher: too many matches";
  EXPECT_EQ(errorOf([&] { (void)limited(4, 0).count("aaa"); }), tooMany);
  EXPECT_EQ(errorOf([&] { (void)limited(5, 0).findAll("aaa"); }), tooMany);
  EXPECT_EQ(limited(6, 0).findAll("aaa").size(), 6u);
  EXPECT_EQ(limited(6, 0).count("aaa"), (std::vector<std::size_t>{3, 3}));
  // forEach and matches() hand out the first `limit` matches, then throw.
  std::vector<SetMatch> handed;
  EXPECT_EQ(errorOf([&] { limited(4, 0).forEach("aaa", [&](const SetMatch& m) { handed.push_back(m); }); }),
            tooMany);
  EXPECT_EQ(handed, (std::vector<SetMatch>{{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}}));
  // The list takes sizeof(SetMatch) a match: 6 of them fit in 144 bytes,
  // not in 143, nor in the 96 that six Matches would take.
  EXPECT_EQ(limited(6, 6 * sizeof(SetMatch)).findAll("aaa").size(), 6u);
  EXPECT_EQ(errorOf([&] { (void)limited(6, 6 * sizeof(SetMatch) - 1).findAll("aaa"); }), tooMany);
  EXPECT_EQ(errorOf([&] { (void)limited(6, 6 * sizeof(Match)).findAll("aaa"); }), tooMany);
}

TEST(MatcherSetTest, PatternsWithoutMatchesLeaveTheOthersAsTheyAre) {
  // "zz" occurs only folded; "q" occurs with nothing after it; "x" nowhere.
  const std::string text = "ab ZZa q";
  const std::vector<std::string> patterns = {"x*y", "zz?", "a", "q?", "x*y", "ZZ", "?[a,b]"};
  for (const CaseMode mode : {CaseMode::exact, CaseMode::latin1}) {
    MatchOptions options;
    options.caseMode = mode;
    std::vector<std::size_t> reported;
    options.progress = [&](std::size_t done) { reported.push_back(done); };
    const std::vector<SetMatch> expected = unionOfMatchers(patterns, text, options);
    reported.clear();
    const MatcherSet set(patterns, options);
    EXPECT_EQ(set.findAll(text), expected);
    std::vector<SetMatch> walked;
    for (const SetMatch& m : set.matches(text)) walked.push_back(m);
    EXPECT_EQ(walked, expected);
    std::vector<std::size_t> counts(patterns.size());
    for (const SetMatch& m : expected) ++counts[m.pattern];
    EXPECT_EQ(set.count(text), counts);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), text.size()), 3);
  }
  // No pattern matches: the searches still end with the text searched.
  std::vector<std::size_t> reported;
  MatchOptions options;
  options.progress = [&](std::size_t done) { reported.push_back(done); };
  const MatcherSet absent({"x", "y?"}, options);
  EXPECT_EQ(absent.count("abc"), (std::vector<std::size_t>{0, 0}));
  EXPECT_TRUE(absent.findAll("abc").empty());
  absent.forEach("abc", [](const SetMatch&) { ADD_FAILURE(); });
  EXPECT_EQ(std::count(reported.begin(), reported.end(), 3u), 3);
  EXPECT_EQ(reported.back(), 3u);
}

TEST(MatcherSetTest, ProgressCoversTheWholeSetOnce) {
  const std::string text = generatedText(300 << 10);
  using Search = void (*)(const MatcherSet&, const std::string&);
  const Search searches[] = {
      [](const MatcherSet& s, const std::string& t) { (void)s.count(t); },
      [](const MatcherSet& s, const std::string& t) { (void)s.findAll(t); },
      [](const MatcherSet& s, const std::string& t) { s.forEach(t, [](const SetMatch&) {}); },
  };
  for (const Search search : searches) {
    std::vector<std::size_t> reported;
    MatchOptions options;
    options.threads = 2;
    options.progress = [&](std::size_t done) { reported.push_back(done); };
    search(MatcherSet({"abc", "?[a,b]C", "zzz"}, options), text);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), text.size());
    EXPECT_EQ(std::count(reported.begin(), reported.end(), text.size()), 1);
  }
}

TEST(MatcherSetTest, CopiesShareTheSetAndItsStop) {
  std::stop_source source;
  MatchOptions options;
  options.stop = source.get_token();
  const MatcherSet set({"ab", "b"}, options);
  const MatcherSet copy = set;
  EXPECT_EQ(copy.findAll("xab"), (std::vector<SetMatch>{{1, 2, 0}, {2, 1, 1}}));
  EXPECT_EQ(copy.pattern(1), "b");
  source.request_stop();
  EXPECT_EQ(errorOf([&] { (void)copy.count("xab"); }), "Matcher: search stopped");
  EXPECT_EQ(errorOf([&] { for (const SetMatch& m : set.matches("xab")) (void)m; }), "Matcher: search stopped");
}

TEST(MatcherSetTest, ThreadsSearchOneSetAtOnce) {
  // Each search reports its own progress on its own thread: the text size
  // once per search, whatever the others do meanwhile.
  const std::string text = generatedText(64 << 10);
  std::atomic<int> ends{0};
  MatchOptions options;
  options.progress = [&](std::size_t done) {
    if (done == text.size()) ++ends;
  };
  const MatcherSet set({"ab?", "?[a,b]C", "ab?"}, options);
  const std::vector<SetMatch> expected = set.findAll(text);
  ends = 0;
  std::vector<std::vector<SetMatch>> found(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < found.size(); ++t)
    threads.emplace_back([&, t] {
      for (const SetMatch& m : set.matches(text)) found[t].push_back(m);
    });
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<SetMatch>& each : found) EXPECT_EQ(each, expected);
  EXPECT_EQ(ends.load(), 4);
}

}  // namespace
}  // namespace gleaner
