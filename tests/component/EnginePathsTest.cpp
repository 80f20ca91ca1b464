// Shapes whose matches stay few per start but where an engine's scan could
// still run on to the end of the text: a fixed step after the last variable
// step, and long fixed runs over a text that nearly matches everywhere. The
// inner steps, counted in this build, must follow steps x text + matches at
// two sizes, on the span engine and on the default one.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#include "scan/WorkCounter.h"
#include "plan/SearchPlan.h"
#include "EngineMatches.h"
#include "ReferenceEngine.h"
#include "SeededRandom.h"
#include "TextShapes.h"

namespace gleaner {
namespace {

using detail::EngineKind;

std::string lines(std::size_t size) { return testing::repeatedTo("abcdefghijkl\n", size); }

using testing::oneB;

std::string fixedRun(std::size_t k) { return "a" + std::string(k, '?') + "b"; }

// The span engine, and whatever engine a search gets by default.
struct EngineChoice {
  const char* name;
  bool span;
};
constexpr EngineChoice kEngines[] = {{"span", true}, {"default", false}};

std::unique_ptr<const detail::Engine> engineFor(const std::shared_ptr<const detail::SearchPlan>& plan,
                                                const EngineChoice& choice) {
  return choice.span ? detail::makeEngine(plan, EngineKind::span) : detail::makeEngine(plan);
}

struct Measure {
  std::uint64_t work = 0, matches = 0;
};

Measure measure(const detail::Engine& engine, const std::string& text) {
  testing::MatchCounter counter;
  detail::workCounter() = 0;
  engine.run(text, counter);
  return {detail::workCounter(), counter.matches};
}

// Work units per (step x byte + match), as in the work-bound test; a scan
// to the end of the text from every start spends thousands at these sizes.
constexpr std::uint64_t kBound = 8;

TEST(EnginePathsTest, ScansStopWhereTheMatchesOfAStartEnd) {
#ifndef GLEANER_WORK_COUNTER
  GTEST_SKIP() << "the work counter is compiled into the checked engine build only";
#endif
  struct Shape {
    std::string pattern;
    std::function<std::string(std::size_t)> text;
  };
  const Shape shapes[] = {
      {"*[!,#10]?", lines},
      {"*[a-z]?", lines},
      {"?*[!,#10]", lines},
      {fixedRun(30), oneB},
      {fixedRun(62), oneB},
      {fixedRun(63), oneB},
      {fixedRun(200), oneB},
  };
  for (const Shape& shape : shapes) {
    const auto plan = detail::planPattern(shape.pattern, CaseMode::exact);
    std::uint64_t spanMatches[2] = {};
    for (const EngineChoice& e : kEngines) {
      const auto engine = engineFor(plan, e);
      Measure at[2];
      const std::size_t sizes[2] = {8192, 32768};
      for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(shape.pattern + " on " + e.name + ", " + std::to_string(sizes[i]) + " bytes");
        const std::string text = shape.text(sizes[i]);
        at[i] = measure(*engine, text);
        // The engines agree on what they find (the span engine comes first).
        if (!e.span) {
          EXPECT_EQ(at[i].matches, spanMatches[i]);
        }
        spanMatches[i] = at[i].matches;
        const std::uint64_t allowed = kBound * (plan->steps.size() * (text.size() + 1) + at[i].matches) + 64;
        EXPECT_LE(at[i].work, allowed) << at[i].matches << " matches";
      }
      SCOPED_TRACE(shape.pattern + " on " + e.name);
      // Four times the text: about four times the work, never sixteen.
      EXPECT_LE(at[1].work, 6 * at[0].work) << at[0].work << " then " << at[1].work;
      EXPECT_GT(at[0].matches, 0u);  // the text holds what the row is about
    }
  }
}

std::string show(const std::vector<TMatchPos>& matches) {
  std::string out;
  for (const TMatchPos& m : matches) out += std::to_string(m.position) + ";" + std::to_string(m.length) + " ";
  return out;
}

// Long fixed runs of a class, which the span engine tests against what it
// learnt from the starts before: runs of passing bytes a little shorter and
// a little longer than the count, and failing bytes right at its edges.
TEST(EnginePathsTest, LongFixedRunsAgreeWithTheReference) {
  const char* patterns[] = {"*[$17,a]", "*[$17,a]b", "b*[$20,a]b", "?*[$18,!,b]?", "*[$33,a,b]c",
                            "*[$17,a]*[$17,a,b]", "a*[$24,a]", "*[!,c]*[$17,a]c"};
  testing::SeededRandom random(7);
  std::vector<std::string> texts;
  for (int t = 0; t < 12; ++t) {
    std::string text;
    // Runs of "a" of 14 to 36 bytes, each ended by a "b" or a "c".
    while (text.size() < 400) text += std::string(14 + random.below(23), 'a') + (random.below(3) ? "b" : "c");
    texts.push_back(text);
  }
  texts.push_back(std::string(300, 'a'));
  texts.push_back(std::string(17, 'a') + "b");
  texts.push_back("b" + std::string(16, 'a') + "b" + std::string(20, 'a') + "b");
  for (const char* pattern : patterns)
    for (const CaseMode mode : {CaseMode::exact, CaseMode::latin1}) {
      const auto plan = detail::planPattern(pattern, mode);
      for (const std::string& text : texts) {
        const auto expected = testing::referenceMatches(plan->items, text, mode);
        for (const EngineChoice& e : kEngines) {
          SCOPED_TRACE(std::string(pattern) + " on " + e.name + ", text " + text);
          bool wellFormed = true;
          const auto found = testing::engineMatches(*engineFor(plan, e), text, wellFormed);
          EXPECT_TRUE(wellFormed);
          EXPECT_EQ(show(found), show(expected));
        }
      }
    }
}

}  // namespace
}  // namespace gleaner
