// What the search strategy runs a text on, for the texts that decide it:
// with a required literal, the span engine first, kept where its start
// filter leaves few starts and given up where they cost too much; then
// windows, given up for live positions (or the span engine when matches are
// short) where they would cover too much; and a tuning forces each path.
#include <gtest/gtest.h>

#include <string>

#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#include "strategy/Planner.h"
#include "EngineMatches.h"
#include "EngineVariants.h"
#include "TextShapes.h"

namespace gleaner {
namespace {

using Choice = detail::Planner::Choice;

struct Case {
  const char* name;
  std::string pattern;
  std::string text;
  detail::EngineTuning tuning;
  Choice expected;
};

using testing::oneB;
using testing::repeatedTo;

TEST(StrategyChoiceTest, TheTextDecides) {
  const detail::EngineTuning standard;
  const Case cases[] = {
      // A rare literal at a fixed offset: the span engine's start filter
      // tries one start, whatever the pattern's length.
      {"rare literal, matches of many lengths", "a" + std::string(30, '?') + "b*[c]", oneB(4096), standard,
       Choice::spanFirst},
      {"long match, rare literal", "a" + std::string(200, '?') + "b*[c]", oneB(4096), standard,
       Choice::spanFirst},
      // One length, each start decided by the filter alone: the span engine
      // at once, however many starts match.
      {"one length, rare literal", "a" + std::string(30, '?') + "b", oneB(4096), standard, Choice::span},
      {"one length, a match in three", "b?", repeatedTo("abc", 65536), standard, Choice::span},
      // A literal far rarer than the bytes that start a match: no first try.
      {"literal far rarer than a start", "a*bb", repeatedTo("ab", 4096), standard, Choice::nothing},
      // Every start tried, each walking its whole window: given up at once.
      {"short rare literal after a run", "a*b?", oneB(4096), standard, Choice::windows},
      // The literal everywhere: windows would cover the text.
      {"short match, literal everywhere", "a??b", repeatedTo("ab", 4096), standard, Choice::span},
      {"long match, literal everywhere", "a*b", repeatedTo("ab", 4096), standard, Choice::live},
      // Windows that each reach back to the start of the text: given up at
      // the first one.
      {"windows from the start", "*b", oneB(4096), standard, Choice::live},
      {"literal absent", "a*b", std::string(4096, 'a'), standard, Choice::nothing},
      {"no required literal, short", "??", std::string(64, 'a'), standard, Choice::span},
      {"no required literal, long", "?*?", std::string(64, 'a'), standard, Choice::live},
      // Tunings that force a path.
      {"windows always", "a*b", repeatedTo("ab", 4096), testing::tuned(256 << 20, 0, 256, 1e12, 64, 1 << 20),
       Choice::windows},
      {"never windows", "a" + std::string(30, '?') + "b", oneB(4096),
       testing::tuned(256 << 20, 0, 256, 0, 64, 1 << 20), Choice::span},
      {"never windows, no short matches", "a" + std::string(30, '?') + "b", oneB(4096),
       testing::tuned(256 << 20, 0, 256, 0, 0, 1 << 20), Choice::live},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto engine = detail::makeEngine(detail::planPattern(c.pattern, CaseMode::exact),
                                           detail::EngineKind::automatic, c.tuning);
    // The span engine gives up during the run, where the choice by cost is made.
    testing::MatchCounter counter;
    engine->prepare(c.text)->run(counter);
    EXPECT_EQ(static_cast<int>(detail::Planner::lastChoice()), static_cast<int>(c.expected));
  }
}

// Plans with character steps: the span engine's walk where matches are
// short (its bits where they find them), else windows around a rare literal
// and live positions, which its walk would cost the square of a run.
TEST(StrategyChoiceTest, CharacterPlansGoWhereTheirMatchesLead) {
  const std::string accented = repeatedTo("a\xC3\xA9 ", 4096);
  std::string rareB = accented;
  rareB[rareB.size() / 2] = 'b';
  const Case cases[] = {
      {"any character between bytes", "a?a", accented, {}, Choice::span},
      {"a class of characters, short", "?[\xC3\xA0-\xC3\xBF]?", accented, {}, Choice::span},
      {"a run after a rare literal", "b*[!,x]?", rareB, {}, Choice::windows},
      {"a run, no literal", "?*[!,x]", accented, {}, Choice::live},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto engine = detail::makeEngine(detail::planPattern(c.pattern, CaseMode::exact, false, TextMode::utf8),
                                           detail::EngineKind::automatic, c.tuning);
    testing::MatchCounter counter;
    engine->prepare(c.text)->run(counter);
    EXPECT_EQ(static_cast<int>(detail::Planner::lastChoice()), static_cast<int>(c.expected));
  }
}

// A span share of 0 makes no first try on the span engine: the choice by
// cost is made as the text is prepared, before any run (a first try at a
// share of 0 would give up at once, and leave the same choice after a run).
TEST(StrategyChoiceTest, ASpanShareOfZeroMakesNoFirstTry) {
  const auto plan = detail::planPattern("a" + std::string(30, '?') + "b*[c]", CaseMode::exact);
  const std::string text = oneB(4096);
  detail::EngineTuning tuning;
  const auto tried = detail::makeEngine(plan, detail::EngineKind::automatic, tuning)->prepare(text);
  EXPECT_EQ(static_cast<int>(detail::Planner::lastChoice()), static_cast<int>(Choice::spanFirst));
  tuning.spanShare = 0;
  const auto chosen = detail::makeEngine(plan, detail::EngineKind::automatic, tuning)->prepare(text);
  EXPECT_EQ(static_cast<int>(detail::Planner::lastChoice()), static_cast<int>(Choice::windows));
}

// A run that costs one scan of the text, however many match, is what lets a
// list search run twice rather than keep its matches while it counts.
TEST(StrategyChoiceTest, OnlyAFilterThatDecidesEveryMatchRunsAsAScan) {
  const detail::EngineTuning standard;
  const struct {
    std::string pattern;
    detail::EngineTuning tuning;
    bool expected;
  } cases[] = {
      {"a?c", standard, true},
      {"?", standard, true},
      {"a" + std::string(30, '?') + "b", standard, true},
      {"a*c", standard, false},       // a walk from each start
      {"a?*[!,b]c", standard, false},  // lengths vary
      {"a?c", testing::tuned(256 << 20, 0, 256, 0, 0, 1 << 20), false},  // the span engine left out
  };
  for (const auto& c : cases) {
    const auto plan = detail::planPattern(c.pattern, CaseMode::exact);
    EXPECT_EQ(detail::makeEngine(plan, detail::EngineKind::automatic, c.tuning)->runsAsAScan(), c.expected)
        << c.pattern;
    EXPECT_FALSE(detail::makeEngine(plan, detail::EngineKind::live, c.tuning)->runsAsAScan()) << c.pattern;
  }
}

}  // namespace
}  // namespace gleaner
