// The planner's table: for each text shape, at sizes on both sides of the
// span engine's slack cap, the way it chooses, and its work (the inner
// steps this build counts) against that of each engine of the table run
// alone: within 3 times the cheapest. The chain ranked again for what a
// try measured; and the group way, which a count takes or refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compile/ElementCompiler.h"
#include "engines/windows/WindowSearch.h"
#include "plan/Program.h"
#include "scan/WorkCounter.h"
#include "strategy/CountChoice.h"
#include "strategy/EngineTable.h"
#include "strategy/GroupWay.h"
#include "strategy/Planner.h"
#include "strategy/Ways.h"
#include "EngineMatches.h"
#include "SeededRandom.h"
#include "TextShapes.h"

namespace gleaner {
namespace {

using Choice = detail::Planner::Choice;
using detail::EngineKind;

std::string randomLetters(std::size_t n, char last, std::uint64_t seed) {
  testing::SeededRandom random(seed);
  std::string text(n, 'a');
  for (char& c : text) c = static_cast<char>('a' + random.below(static_cast<std::uint64_t>(last - 'a' + 1)));
  return text;
}

// `piece` at three places spread over the text.
std::string planted(std::string text, const std::string& piece) {
  for (std::size_t k = 1; k <= 3; ++k) text.replace(k * text.size() / 4, piece.size(), piece);
  return text;
}

struct Shape {
  const char* name;
  std::string pattern;
  std::function<std::string(std::size_t)> text;
  // The way chosen at the smaller size and at the larger.
  Choice small, large;
  // Engines whose walk from every start would be quadratic here, left out
  // of the comparison.
  bool spanWalksFar = false;
  // The planner's steps at most this many times the cheapest engine's.
  double most = 3;
};

struct Work {
  std::uint64_t steps;
  std::size_t matches;
};

Work workOf(const detail::Engine& engine, std::string_view text) {
  detail::workCounter() = 0;
  testing::MatchCounter counter;
  engine.prepare(text)->run(counter);
  return {detail::workCounter(), counter.matches};
}

TEST(PlannerTableTest, EachShapeGetsItsWayWithinThreeTimesTheCheapestEnginesWork) {
  const Shape shapes[] = {
      {"rare literal", "qx*[a-p]z", [](std::size_t n) { return planted(randomLetters(n, 'p', 1), "qxabz"); },
       Choice::spanFirst, Choice::spanFirst},
      {"frequent literal", "ab*[c]dc", [](std::size_t n) { return randomLetters(n, 'd', 2); }, Choice::live,
       Choice::live},
      {"literal absent from the start", "a*bb",
       [](std::size_t n) {
         std::string text(n, 'a');
         text.replace(n - 100, 2, "bb");
         return text;
       },
       Choice::live, Choice::live, true},
      {"short match, literal everywhere", "a??b", [](std::size_t n) { return testing::repeatedTo("ab", n); },
       Choice::span, Choice::span},
      {"matches of any length, literal everywhere", "a*[a]b",
       [](std::size_t n) { return testing::repeatedTo("aaaaaaab", n); }, Choice::live, Choice::live},
      {"one length, decided by the filter", "b?", [](std::size_t n) { return testing::repeatedTo("abc", n); },
       Choice::span, Choice::span},
      // The span engine's try gives up on dense starts; the literal's
      // candidates it counted around there leave the windows out, whose
      // scan and making would have cost about the live positions again
      // (1.9 to 2.1 times the cheapest engine's steps).
      {"dense starts, the literal as dense", "ad*[a,c]ab", [](std::size_t n) { return randomLetters(n, 'd', 3); },
       Choice::live, Choice::live, false, 1.5},
      // The same try gives up, but the literal is absent from what it
      // looked at: the windows still come next, and cost a third less
      // than the live positions would.
      {"dense starts, the literal absent from the try", "ab*[a]zz",
       [](std::size_t n) { return planted(testing::repeatedTo("ab", n), "abzz"); }, Choice::windows,
       Choice::windows, true, 1.25},
  };
  // The span engine's slack is a share of a short text's scan, capped past
  // some 830 KiB.
  const std::size_t sizes[] = {std::size_t{16} << 10, std::size_t{1} << 20};
  for (const Shape& shape : shapes) {
    const auto plan = detail::planPattern(shape.pattern, CaseMode::exact);
    for (const std::size_t size : sizes) {
      SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(size) + " bytes");
      const std::string text = shape.text(size);
      const auto planner = detail::makeEngine(plan);
      const Work chosen = workOf(*planner, text);
      EXPECT_EQ(static_cast<int>(detail::Planner::lastChoice()),
                static_cast<int>(size == sizes[0] ? shape.small : shape.large));
      std::uint64_t cheapest = UINT64_MAX;
      for (const detail::EngineRow& row : detail::engineTable()) {
        if (row.kind == EngineKind::automatic || (row.kind == EngineKind::span && shape.spanWalksFar)) continue;
        const Work alone = workOf(*detail::makeEngine(plan, row.kind), text);
        EXPECT_EQ(alone.matches, chosen.matches) << row.name;
        cheapest = std::min(cheapest, alone.steps);
      }
      EXPECT_LE(static_cast<double>(chosen.steps), shape.most * static_cast<double>(cheapest))
          << "the planner's steps " << chosen.steps << ", the cheapest engine's " << cheapest;
    }
  }
}

// What a try measured ranks the ways left again: the windows drop out where
// the literal's candidates are so many that their charge passes twice their
// bound, and stay first among the tries where the literal was absent.
TEST(PlannerTableTest, TheChainIsRankedAgainForWhatATryMeasured) {
  const detail::EngineTuning tuning;
  const detail::Planner planner(detail::planPattern("ad*[a,c]ab", CaseMode::exact), tuning);
  const std::uint32_t spanTried = detail::Planner::bitOf(EngineKind::span);
  const auto kinds = [&](const detail::TextShape& shape, std::uint32_t tried) {
    std::vector<EngineKind> order;
    const detail::Planner::Ranking ranking = planner.rank(shape, tried);
    for (const detail::Planner::Ranked& r : ranking.chain()) order.push_back(r.way->kind());
    return order;
  };
  const std::size_t n = std::size_t{1} << 20;
  // The windows' bound is a live cost of the text: candidates whose charge
  // of kWindowCharge each passes twice it leave them out, fewer keep them.
  const detail::Program program(*detail::planPattern("ad*[a,c]ab", CaseMode::exact));
  const double bound = tuning.windowShare * detail::liveCost(program, n);
  const double past = 2 * bound / detail::kWindowCharge / static_cast<double>(n);
  const struct {
    const char* name;
    double literalsPerByte;
    std::uint32_t tried;
    std::vector<EngineKind> expected;
  } cases[] = {
      {"nothing measured", -1, 0, {EngineKind::span, EngineKind::windows, EngineKind::live}},
      {"nothing measured, the span try done", -1, spanTried, {EngineKind::windows, EngineKind::live}},
      {"the literal absent from the try", 0, spanTried, {EngineKind::windows, EngineKind::live}},
      {"candidates just within twice the bound", past * 0.99, spanTried, {EngineKind::windows, EngineKind::live}},
      {"candidates past twice the bound", past * 1.01, spanTried, {EngineKind::live}},
  };
  for (const auto& c : cases) {
    detail::TextShape shape{n, 4096};
    shape.literalsPerByte = c.literalsPerByte;
    EXPECT_EQ(kinds(shape, c.tried), c.expected) << c.name;
  }
}

// A count goes to the group way at once where its offer, twice over, costs
// no more than listing the matches the probe projects; and refuses it past
// the probe's steps a match, or where nothing was probed.
TEST(PlannerTableTest, ACountTakesTheGroupWayWhereItOffersLessThanListing) {
  const auto way = detail::GroupWay::make(*detail::planPattern("aabaaa*a*[!,b]ababab", CaseMode::exact));
  ASSERT_TRUE(way);
  const std::size_t n = std::size_t{64} << 20;
  const double perStart = 1.0 / static_cast<double>(detail::kStartsPerListedMatch);
  const struct {
    const char* name;
    double matchesPerByte, stepsPerMatch;
    bool takes;
  } shapes[] = {
      {"not probed", -1, -1, false},
      {"matches just past twice the switch", 2.05 * perStart, 0, true},
      {"matches just short of it", 1.95 * perStart, 0, false},
      // The steps a byte add to the groups alive: 2.05 a switch no longer pays for them.
      {"past it, but steps that make the pass dearer", 2.05 * perStart, 3, false},
      {"many matches, steps within the probe's", 100 * perStart, detail::kProbeStepsPerMatch, true},
      {"many matches, steps past the probe's", 100 * perStart, detail::kProbeStepsPerMatch * 1.01, false},
  };
  for (const auto& s : shapes) {
    detail::TextShape shape{n};
    shape.matchesPerByte = s.matchesPerByte;
    shape.groupStepsPerMatch = s.stepsPerMatch;
    EXPECT_EQ(detail::Planner::countsByGroups(*way, shape), s.takes) << s.name;
  }
}

// The probe over real texts: matches that grow with the square of the text
// go to groups; joins far more frequent than matches (ab*[c]cc over a-d
// text, some 40 steps a match) and a text too short to probe are listed; a
// plan of bounded matches has no group way.
TEST(PlannerTableTest, TheGroupWaysProbeTakesOrRefusesACount) {
  const std::size_t n = std::size_t{4} << 20;
  testing::SeededRandom random(25);
  std::string ninety(n, 'a');
  for (char& c : ninety)
    if (random.below(10) == 0) c = 'b';
  const std::string ad = randomLetters(n, 'd', 4);
  const struct {
    const char* name;
    std::string pattern;
    std::string_view text;
    bool takes;
  } cases[] = {
      {"matches with the square of the text", "aabaaa*a*[!,b]ababab", ninety, true},
      {"the same, too short to probe", "aabaaa*a*[!,b]ababab", std::string_view(ninety).substr(0, n - 1), false},
      {"joins far more frequent than matches", "ab*[c]cc", ad, false},
  };
  for (const auto& c : cases) {
    const auto way = detail::GroupWay::make(*detail::planPattern(c.pattern, CaseMode::exact));
    ASSERT_TRUE(way) << c.name;
    EXPECT_EQ(detail::Planner::countsByGroups(*way, way->probe(c.text, {})), c.takes) << c.name;
  }
  EXPECT_FALSE(detail::GroupWay::make(*detail::planPattern("ab?cc", CaseMode::exact)));
}

}  // namespace
}  // namespace gleaner
