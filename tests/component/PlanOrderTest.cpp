// The plan's one order for runs of steps of one set: "*?*?" is searched as
// "??*", while a class of another set keeps its place, the items stay as
// compiled and the minimal length as written. Every case is also searched
// against the reference, which runs the items as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compile/ElementCompiler.h"
#include "gleaner/Matcher.h"
#include "plan/SearchPlan.h"
#include "ReferenceEngine.h"

namespace gleaner {
namespace {

// "all", the members, or "!" and the members left out.
std::string setName(const TCharSet& set) {
  if (set == TCharSet::full()) return "all";
  const bool negated = set.size() > 128;
  std::string out = negated ? "!" : "";
  for (int b = 0; b < 256; ++b)
    if (set.contains(static_cast<std::uint8_t>(b)) != negated) out += static_cast<char>(b);
  return out;
}

std::string stepsOf(const detail::SearchPlan& plan) {
  std::string out;
  for (const detail::PlanStep& step : plan.steps)
    out += (out.empty() ? "" : " ") + std::to_string(step.count) + ":" + setName(step.accepted);
  return out;
}

std::string repeated(const std::string& unit, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += unit;
  return out;
}

struct OrderCase {
  std::string pattern;
  const char* steps;
  std::int64_t minLength;
};

const OrderCase kCases[] = {
    // Any-byte items, written in any of their forms, come fixed first.
    {"*?*?", "2:all 0:all", 2},
    {repeated("*?", 5), "5:all 0:all", 5},
    {"*[$3]*?", "4:all 0:all", 4},
    {"?[]*[]?", "2:all 0:all", 2},
    {"x*?y", "1:x 1:all 0:all 1:y", 3},
    // A run of one class is reordered within itself only.
    {"*[a]?[a]*[a]", "1:a 0:a", 1},
    // A class of another set is no part of the run: "*[a]?" takes "a...ab",
    // "?*[a]" takes "ba...a".
    {"*[a]?", "0:a 1:all", 1},
    {"?*[a]", "1:all 0:a", 1},
    {"*[!,b]?*", "0:!b 1:all 0:all", 1},
    {"*?[a]*", "0:all 1:a 0:all", 1},
    // A variable step of a narrower set is taken in by a wider one beside
    // it; the run on the other side then joins it.
    {"*?*[a]?", "2:all 0:all", 2},
};

TEST(PlanOrderTest, RunsOfOneSetComeFixedFirstAndNothingElseMoves) {
  for (const OrderCase& c : kCases) {
    const auto items = detail::compilePattern(c.pattern);
    const auto plan = detail::makePlan(items, CaseMode::exact);
    EXPECT_EQ(stepsOf(*plan), c.steps) << c.pattern;
    EXPECT_EQ(plan->minLength, c.minLength) << c.pattern;
    EXPECT_TRUE(plan->items == items) << c.pattern << ": the items are no longer as compiled";
  }
}

TEST(PlanOrderTest, ReorderedPatternsFindWhatTheirItemsFind) {
  const std::vector<std::string> texts = {"ab", "aab", "baa", "abab", "xaxy", "aabba", "xy", "bbab", "aaaa"};
  for (const OrderCase& c : kCases) {
    const auto items = detail::compilePattern(c.pattern);
    const Matcher matcher(c.pattern);
    for (const std::string& text : texts) {
      std::vector<Match> expected;
      for (const TMatchPos& m : testing::referenceMatches(items, text, CaseMode::exact))
        expected.push_back({static_cast<std::size_t>(m.position - 1), static_cast<std::size_t>(m.length)});
      EXPECT_TRUE(matcher.findAll(text) == expected) << c.pattern << " over \"" << text << "\"";
      EXPECT_EQ(matcher.count(text), expected.size()) << c.pattern << " over \"" << text << "\"";
    }
  }
}

// Written either way, the pattern reports what was written.
TEST(PlanOrderTest, TheDefinitionStaysAsWritten) {
  EXPECT_NE(Matcher("*?*?").definition(), Matcher("??*").definition());
  EXPECT_EQ(Matcher("*?*?").itemCount(), 4u);
  EXPECT_EQ(Matcher("*?*?").minLength(), 2u);
}

}  // namespace
}  // namespace gleaner
