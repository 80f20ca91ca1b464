// The count by groups against the reference: generated patterns and texts,
// on one thread and in pieces of a few bytes noted every byte or two, and
// group by group past its configurations, over all starts and over a few
// ranges of them; the line-end rule; where it gives up; and the Matcher's
// count, which goes over to it when matches are many and back to listing
// where it gives up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "compile/ElementCompiler.h"
#include "engines/groups/GroupCounter.h"
#include "strategy/EngineTable.h"
#include "gleaner/Matcher.h"
#include "EngineMatches.h"
#include "ErrorOf.h"
#include "ReferenceEngine.h"
#include "SeededRandom.h"
#include "search/SearchWatch.h"

namespace gleaner {
namespace {

using detail::CountTuning;
using detail::GroupCounter;
using detail::PatternItem;
using detail::StartRange;
using Random = testing::SeededRandom;

struct CountVariant {
  const char* name;
  CountTuning tuning;
  unsigned threads;
  bool ranges = true;  // counts each range on its own too (no fallback there)
};

CountTuning inPieces(std::size_t pieceBytes, std::size_t noteBytes) {
  CountTuning tuning;
  tuning.pieceBytes = pieceBytes;
  tuning.noteBytes = noteBytes;
  return tuning;
}

CountTuning widest(unsigned bytes) {
  CountTuning tuning;
  tuning.widestStep = bytes;
  return tuning;
}

// Room for one configuration beside the empty one: past it, the count goes
// on group by group.
CountTuning fewConfigurations(CountTuning tuning = {}) {
  tuning.maxConfigs = 2;
  return tuning;
}

// One thread a byte, two or four bytes a look-up; pieces of 3 bytes noted
// at every byte; pieces of 5 noted every 2 bytes, so that groups coming in
// meet a note or reach the piece's end; past the configurations' tables,
// group by group, from one thread or from pieces.
const std::vector<CountVariant>& countVariants() {
  static const std::vector<CountVariant> variants = {
      {"one thread", {}, 1},
      {"a byte a look-up", widest(1), 1},
      {"two bytes a look-up", widest(2), 1},
      {"pieces of 3, noted every byte", inPieces(3, 1), 3},
      {"pieces of 5, noted every 2 bytes", inPieces(5, 2), 2},
      {"group by group", fewConfigurations(), 1, false},
      {"pieces of 3, then group by group", fewConfigurations(inPieces(3, 1)), 3, false},
  };
  return variants;
}

std::optional<std::size_t> groupCount(const detail::SearchPlan& plan, const CountVariant& variant,
                                      std::string_view text, const std::vector<StartRange>& starts,
                                      const GroupCounter::Limits* limits = nullptr) {
  const auto counter = GroupCounter::make(plan, variant.tuning);
  EXPECT_TRUE(counter) << "no counter for a short pattern";
  if (!counter) return std::nullopt;
  const detail::SearchTasks tasks(variant.threads);
  return counter->count(text, starts, {nullptr, &tasks, {}, limits});
}

std::size_t referenceCount(const std::vector<PatternItem>& items, const std::string& text, CaseMode mode,
                           const std::vector<StartRange>& starts) {
  std::size_t n = 0;
  for (const TMatchPos& m : testing::referenceMatches(items, text, mode))
    for (const StartRange& r : starts)
      if (static_cast<std::size_t>(m.position - 1) >= r.begin && static_cast<std::size_t>(m.position - 1) < r.end)
        ++n;
  return n;
}

const std::uint8_t kAlphabet[] = {'a', 'b', 'c', 'A', ' ', 0xC0, 0xE0};

TCharSet randomSet(Random& random) {
  if (random.below(6) == 0) return TCharSet::full();
  TCharSet set;
  for (std::size_t i = 0, n = 1 + random.below(2); i < n; ++i) set.add(kAlphabet[random.below(sizeof kAlphabet)]);
  if (random.below(4) == 0) set = set.complement();
  return set;
}

// Some starts: all of them, or one or two ranges of them.
std::vector<StartRange> randomStarts(Random& random, std::size_t size) {
  switch (random.below(3)) {
    case 0: return {StartRange{}};
    case 1: {
      const std::size_t a = random.below(size + 1), b = random.below(size + 1);
      return {{std::min(a, b), std::max(a, b)}};
    }
    default: {
      const std::size_t cut = random.below(size + 1);
      return {{0, cut / 2}, {cut, size}};
    }
  }
}

// A generated pattern of up to five items over a text of up to 20 bytes
// (60 in one case of ten), in a random case mode.
struct GeneratedCase {
  std::vector<PatternItem> items;
  std::string text;
  CaseMode mode;
  std::shared_ptr<const detail::SearchPlan> plan;

  std::string pattern() const {
    std::string out;
    for (const PatternItem& item : items) out += " " + std::to_string(item.count) + setToText(item.chars);
    return out;
  }
};

GeneratedCase generatedCase(Random& random, int c) {
  GeneratedCase generated;
  generated.items.resize(1 + random.below(5));
  for (PatternItem& item : generated.items) {
    const std::size_t roll = random.below(6);
    item = {roll < 2 ? 0 : roll == 5 ? 2 : 1, randomSet(random)};
  }
  generated.text.assign(random.below(c % 10 == 0 ? 60 : 20), ' ');
  const std::size_t spread = 2 + random.below(sizeof kAlphabet - 1);
  for (char& ch : generated.text) ch = static_cast<char>(kAlphabet[random.below(spread)]);
  generated.mode = static_cast<CaseMode>(random.below(3));
  generated.plan = detail::makePlan(generated.items, generated.mode);
  return generated;
}

TEST(GroupCountTest, GeneratedCasesCountAsTheReferenceLists) {
  Random random(20261230);
  int failures = 0;
  for (int c = 0; c < 1500 && failures < 5; ++c) {
    const GeneratedCase generated = generatedCase(random, c);
    if (generated.plan->neverMatches) continue;
    const std::string& text = generated.text;
    const std::vector<StartRange> starts = randomStarts(random, text.size());
    const std::size_t expected = referenceCount(generated.items, text, generated.mode, starts);
    for (const CountVariant& variant : countVariants()) {
      const auto found = groupCount(*generated.plan, variant, text, starts);
      if (found == expected) continue;
      ADD_FAILURE() << variant.name << ": text \"" << text << "\", items" << generated.pattern() << ": reference "
                    << expected << ", counted " << (found ? std::to_string(*found) : "nothing");
      ++failures;
    }
  }
}

// Ranges as a list's chunks: cut at random, some of them left out (counted
// before by listing), each counted on its own. The groups of one range must
// not take in the starts of another where they meet.
TEST(GroupCountTest, EachRangeCountsItsOwnStarts) {
  Random random(20261231);
  int failures = 0;
  for (int c = 0; c < 1500 && failures < 5; ++c) {
    const GeneratedCase generated = generatedCase(random, c);
    if (generated.plan->neverMatches) continue;
    const std::string& text = generated.text;
    std::vector<StartRange> ranges;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.size(), at + 1 + random.below(6));
      if (random.below(4) != 0) ranges.push_back({at, end});
      at = end;
    }
    for (const CountVariant& variant : countVariants()) {
      if (!variant.ranges) continue;
      const auto counter = GroupCounter::make(*generated.plan, variant.tuning);
      ASSERT_TRUE(counter);
      const detail::SearchTasks tasks(variant.threads);
      const auto found = counter->countEach(text, ranges, {nullptr, &tasks, {}});
      ASSERT_TRUE(found) << variant.name;
      ASSERT_EQ(found->size(), ranges.size());
      for (std::size_t r = 0; r < ranges.size(); ++r) {
        const std::size_t expected = referenceCount(generated.items, text, generated.mode, {ranges[r]});
        if ((*found)[r] == expected) continue;
        ADD_FAILURE() << variant.name << ": text \"" << text << "\", items" << generated.pattern() << ", starts "
                      << ranges[r].begin << ".." << ranges[r].end << ": reference " << expected << ", counted "
                      << (*found)[r];
        ++failures;
      }
    }
  }
}

std::string randomText(std::uint64_t seed, std::string_view letters, std::size_t size) {
  Random random(seed);
  std::string text(size, ' ');
  for (char& c : text) c = letters[random.below(letters.size())];
  return text;
}

// Groups that live across many pieces, meet notes late or never, and
// matches that end a piece or begin one.
TEST(GroupCountTest, LongLivedGroupsCountAcrossPieces) {
  const struct {
    const char* pattern;
    std::string text;
  } cases[] = {
      {"a*b", "xaxxbxxbaab" + std::string(40, 'x') + "b"},
      {"*", std::string(30, 'q')},
      {"a*a*a", std::string(25, 'a')},
      {"ab*[!,c]ba", "abxbaxxcabba" + std::string(17, 'b') + "aba"},
      {"?a*b?", "aab" + std::string(20, 'a') + "bb"},
      // Starts alive in many arrangements at once: more configurations
      // than the four-byte tables are kept for.
      {"a?????*b", randomText(7, "ab", 300)},
  };
  for (const auto& c : cases) {
    const auto items = detail::compilePattern(c.pattern);
    const auto plan = detail::makePlan(items, CaseMode::exact);
    const std::size_t expected = referenceCount(items, c.text, CaseMode::exact, {StartRange{}});
    for (const CountVariant& variant : countVariants())
      EXPECT_EQ(groupCount(*plan, variant, c.text, {StartRange{}}), expected) << c.pattern << ", " << variant.name;
  }
}

// Within lines, a match may not end on the CR of a CR LF; a CR alone ends
// nothing and a CR at the text's end may end a match.
TEST(GroupCountTest, WithinLinesNoMatchEndsOnTheCrOfACrLf) {
  const std::string text = "a\r\nab\rb a\r\r\n\ra \rxa\r";
  for (const char* pattern : {"a*", "*", "a?", "*[!,b]", "?"}) {
    const auto plan = detail::planPattern(pattern, CaseMode::exact, true);
    testing::MatchCounter listed;
    detail::makeEngine(plan, detail::EngineKind::span)->run(text, listed);
    for (const CountVariant& variant : countVariants())
      EXPECT_EQ(groupCount(*plan, variant, text, {StartRange{}}), listed.matches) << pattern << ", " << variant.name;
  }
}

// Past its states it gives up; past its configurations it goes on group by
// group; and either way it gives up past the limits a caller sets, and goes
// on without them.
TEST(GroupCountTest, GivesUpPastItsStatesOrTheLimitsSet) {
  // "?" x 6 then "*": each start lives on in a state of its own for 6 bytes.
  const auto plan = detail::planPattern("??????*", CaseMode::exact);
  const std::string text(40, 'a');
  const std::size_t all = 35 * 36 / 2;
  CountTuning fewStates;
  fewStates.maxStates = 6;
  CountTuning fewConfigurations;
  fewConfigurations.maxConfigs = 4;
  const GroupCounter::Limits fewSteps{0.1, 0, 4};
  const GroupCounter::Limits enoughSteps{4, 0, 64};
  for (unsigned threads : {1u, 2u}) {
    const auto count = [&](CountTuning tuning, const GroupCounter::Limits* limits) {
      tuning.pieceBytes = 16;
      tuning.noteBytes = 4;
      return groupCount(*plan, {"", tuning, threads}, text, {StartRange{}}, limits);
    };
    EXPECT_EQ(count(fewStates, nullptr), std::nullopt) << threads;
    EXPECT_EQ(count(fewConfigurations, nullptr), all) << threads;
    EXPECT_EQ(count(fewConfigurations, &fewSteps), std::nullopt) << threads;
    EXPECT_EQ(count(fewConfigurations, &enoughSteps), all) << threads;
    EXPECT_EQ(count({}, &fewSteps), std::nullopt) << threads;
    EXPECT_EQ(count({}, &enoughSteps), all) << threads;
    EXPECT_EQ(count({}, nullptr), all) << threads;
  }
}

// A start alone for 40 bytes: more groups alive than a configuration has
// slots (one in ten bytes is a "b", which starts nothing), so that the
// count goes on group by group, over all starts and over some of them.
TEST(GroupCountTest, PastTheSlotsTheCountGoesOnGroupByGroup) {
  const auto plan = detail::planPattern("a" + std::string(40, '?') + "*", CaseMode::exact);
  const std::string text = randomText(40, "aaaaaaaaab", 3000);
  const auto expected = [&](std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t s = from; s < to && s + 41 <= text.size(); ++s)
      if (text[s] == 'a') n += text.size() - s - 40;
    return n;
  };
  for (unsigned threads : {1u, 3u}) {
    CountTuning tuning;
    tuning.pieceBytes = 500;
    EXPECT_EQ(groupCount(*plan, {"", tuning, threads}, text, {StartRange{}}), expected(0, text.size())) << threads;
    EXPECT_EQ(groupCount(*plan, {"", tuning, threads}, text, {{100, 900}, {1500, 2980}}),
              expected(100, 900) + expected(1500, 2980))
        << threads;
  }
}

// Texts whose matches are many, through the Matcher's count, against what
// the text holds: groups that stay within the tables however late their
// matches come (a start's first match some 1,400 bytes on, thousands of
// starts joining on the way); joins far more frequent than matches, which
// go back to listing; and groups that outgrow the slots of a configuration
// (a start alone for 40 bytes), which fall back to listing the starts left.
TEST(GroupCountTest, DenseCountsHoldWithinTheTablesAndPastThem) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string text;
    std::size_t expected;
  };
  std::vector<Case> cases;
  {
    // "aabaaa*a*[!,b]ababab" over {a,b}: a match ends after "ababab" with
    // an "a" before it, and starts at any "aabaaa" that ends before that "a".
    Random random(25);
    std::string text(std::size_t{384} << 10, 'a');
    for (char& c : text)
      if (random.below(10) == 0) c = 'b';
    std::size_t starts = 0, expected = 0;
    for (std::size_t e = 13; e <= text.size(); ++e) {
      if (text.compare(e - 13, 6, "aabaaa") == 0) ++starts;
      if (text.compare(e - 6, 6, "ababab") == 0 && text[e - 7] == 'a') expected += starts;
    }
    cases.push_back({"late matches", "aabaaa*a*[!,b]ababab", std::move(text), expected});
  }
  {
    // "a*[a]b" over runs of "a" that mostly end in "c": a run of n before a
    // "b" makes n matches, and every "a" joins the run's group.
    Random random(26);
    std::string text;
    std::size_t expected = 0;
    while (text.size() < (std::size_t{256} << 10)) {
      const std::size_t run = 100 + random.below(200);
      text.append(run, 'a');
      const bool b = random.below(20) == 0;
      text += b ? 'b' : 'c';
      if (b) expected += run;
    }
    cases.push_back({"frequent joins", "a*[a]b", std::move(text), expected});
  }
  {
    const std::size_t n = 1500;
    cases.push_back({"past the slots", "a" + std::string(40, '?') + "*", std::string(n, 'a'), (n - 40) * (n - 39) / 2});
  }
  for (const Case& c : cases)
    for (unsigned threads : {1u, 3u}) {
      MatchOptions options;
      options.threads = threads;
      EXPECT_EQ(Matcher(c.pattern, options).count(c.text), c.expected) << c.name << ", " << threads << " threads";
    }
}

// A text where "x*y" has far more matches than one per 128 starts once it
// is long: both count and findAll go over to groups for the chunks left
// (findAll lists each of them at the place its own count gives), and must
// give the text's own matches, refuse past the limit, report every start
// as done, and stop when asked to from the progress.
TEST(GroupCountTest, ManyMatchesAreCountedAndListedAsTheTextHolds) {
  std::string text;
  Random random(5);
  std::vector<std::size_t> xs;
  std::vector<Match> expected;
  while (text.size() < (std::size_t{600} << 10)) {
    const std::size_t roll = random.below(700);
    const char c = roll == 0 ? 'x' : roll == 1 ? 'y' : 'a';
    if (c == 'x') xs.push_back(text.size());
    if (c == 'y')
      for (const std::size_t x : xs) expected.push_back({x, text.size() - x + 1});
    text += c;
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_GT(expected.size(), text.size() / 32) << "the text no longer has many matches";
  for (unsigned threads : {1u, 3u}) {
    MatchOptions options;
    options.threads = threads;
    std::size_t lastProgress = 0;
    options.progress = [&](std::size_t starts) { lastProgress = starts; };
    const Matcher matcher("x*y", options);
    EXPECT_TRUE(matcher.findAll(text) == expected) << threads;
    EXPECT_EQ(lastProgress, text.size()) << threads;
    lastProgress = 0;
    EXPECT_EQ(matcher.count(text), expected.size()) << threads;
    EXPECT_EQ(lastProgress, text.size()) << threads;

    options.matchLimit = expected.size();
    EXPECT_EQ(Matcher("x*y", options).count(text), expected.size()) << threads;
    EXPECT_EQ(Matcher("x*y", options).findAll(text).size(), expected.size()) << threads;
    options.matchLimit = expected.size() - 1;
    EXPECT_EQ(testing::errorOf([&] { Matcher("x*y", options).count(text); }), "Matcher: too many matches")
        << threads;
    EXPECT_EQ(testing::errorOf([&] { Matcher("x*y", options).findAll(text); }), "Matcher: too many matches")
        << threads;

    // Asked for once some starts are done, in a report before the last:
    // on several threads the helpers may have done them all by the time
    // the calling thread first reports, and the list is then made whole.
    std::stop_source source;
    MatchOptions stopping;
    stopping.threads = threads;
    bool asked = false;
    stopping.progress = [&](std::size_t starts) {
      if (starts == 0 || starts == text.size()) return;
      asked = true;
      source.request_stop();
    };
    const std::string error = testing::errorOf([&] { Matcher("x*y", stopping).findAll(text, source.get_token()); });
    EXPECT_TRUE(asked || threads > 1);
    EXPECT_EQ(error, asked ? "Matcher: search stopped" : "") << threads;
  }
}

// Within lines, many matches again: the group count's line rule and the
// listing's must agree, or findAll's list would be laid out wrong. "x*"
// runs to the end of its line and never ends on its LF nor on the CR of a
// CR LF; a lone CR inside a line is taken like any byte.
TEST(GroupCountTest, ManyMatchesWithinLinesAreListedAsTheTextHolds) {
  std::string text;
  Random random(7);
  std::vector<Match> expected;
  std::vector<std::size_t> xs;
  const auto lineEnds = [&](std::size_t end) {  // where the line's own bytes end
    for (const std::size_t x : xs)
      for (std::size_t length = 1; x + length <= end; ++length) expected.push_back({x, length});
    xs.clear();
  };
  // Lines of some 200 bytes with 6 x each: enough matches a byte that the
  // group count does not give up.
  while (text.size() < (std::size_t{400} << 10)) {
    const std::size_t roll = random.below(1000);
    if (roll < 5) {
      // A lone CR before an LF makes a CR LF too.
      lineEnds(roll < 2 && !text.empty() && text.back() == '\r' ? text.size() - 1 : text.size());
      text += roll < 2 ? "\n" : "\r\n";
      continue;
    }
    const char c = roll < 35 ? 'x' : roll < 40 ? '\r' : 'a';
    if (c == 'x') xs.push_back(text.size());
    text += c;
  }
  lineEnds(text.size());
  std::sort(expected.begin(), expected.end());
  ASSERT_GT(expected.size(), text.size() / 32) << "the text no longer has many matches";
  for (unsigned threads : {1u, 3u}) {
    MatchOptions options;
    options.threads = threads;
    options.withinLines = true;
    const Matcher matcher("x*", options);
    EXPECT_TRUE(matcher.findAll(text) == expected) << threads;
    EXPECT_EQ(matcher.count(text), expected.size()) << threads;
  }
}

// A long text whose first part already shows matches growing with the
// square of the text: its count goes to groups before any listing, and
// must count what the text holds, refuse past the limit, report every
// start, and stop when asked to from its progress.
TEST(GroupCountTest, ALongDenseTextIsCountedByGroupsAtOnce) {
  std::string text;
  Random random(6);
  std::size_t xs = 0, expected = 0;
  while (text.size() < (std::size_t{5} << 20)) {
    const std::size_t roll = random.below(700);
    const char c = roll == 0 ? 'x' : roll == 1 ? 'y' : 'a';
    if (c == 'x') ++xs;
    if (c == 'y') expected += xs;  // every x before it starts a match here
    text += c;
  }
  for (unsigned threads : {1u, 3u}) {
    MatchOptions options;
    options.threads = threads;
    std::size_t lastProgress = 0;
    options.progress = [&](std::size_t starts) { lastProgress = starts; };
    EXPECT_EQ(Matcher("x*y", options).count(text), expected) << threads;
    EXPECT_EQ(lastProgress, text.size()) << threads;
    options.matchLimit = expected;
    EXPECT_EQ(Matcher("x*y", options).count(text), expected) << threads;
    options.matchLimit = expected - 1;
    EXPECT_EQ(testing::errorOf([&] { Matcher("x*y", options).count(text); }), "Matcher: too many matches")
        << threads;

    // Asked for in a report before the last, whose starts are the whole
    // text: the search stops. Where the helpers count every piece before
    // the calling thread first looks, no report comes before the last one
    // and the count completes; on one thread the reports always come.
    std::stop_source source;
    MatchOptions stopping;
    stopping.threads = threads;
    bool asked = false;
    stopping.progress = [&](std::size_t starts) {
      if (starts == text.size()) return;
      asked = true;
      source.request_stop();
    };
    const std::string error = testing::errorOf([&] { Matcher("x*y", stopping).count(text, source.get_token()); });
    EXPECT_TRUE(asked || threads > 1);
    EXPECT_EQ(error, asked ? "Matcher: search stopped" : "") << threads;
  }
}

}  // namespace
}  // namespace gleaner
