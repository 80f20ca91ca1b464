// The planner's table: for each text shape, at sizes on both sides of the
// span engine's slack cap, the way it chooses, and its work (the inner
// steps this build counts) against that of each engine of the table run
// alone: within 3 times the cheapest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compile/ElementCompiler.h"
#include "scan/WorkCounter.h"
#include "strategy/EngineTable.h"
#include "strategy/Planner.h"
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
      EXPECT_LE(chosen.steps, 3 * cheapest) << "the planner's steps " << chosen.steps;
    }
  }
}

}  // namespace
}  // namespace gleaner
