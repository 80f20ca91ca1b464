// Answers as early as the text allows: prepared for a caller that takes the
// matches as they come, a search that stops at its first match has read
// about as far as that match, not the whole text; and a walk that reports
// the lengths of a start piece by piece, then gives the start up, hands on
// only the lengths it has not reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compile/ElementCompiler.h"
#include "scan/WorkCounter.h"
#include "strategy/EngineTable.h"
#include "EngineMatches.h"
#include "SeededRandom.h"

namespace gleaner {
namespace {

// Lines of a log; "error" on one line in 5, "timeout" in 7; no "error"
// before `quiet` bytes.
std::string logText(std::size_t n, std::size_t quiet) {
  std::string text;
  for (std::size_t line = 0; text.size() < n; ++line) {
    text += "12:" + std::to_string(line % 60) + " served request " + std::to_string(line * 7919 % 100003);
    if (line % 5 == 2 && text.size() >= quiet) text += " error";
    if (line % 7 == 3) text += " timeout";
    text += "\n";
  }
  text.resize(n);
  return text;
}

class FirstMatch final : public detail::MatchReceiver {
 public:
  bool onMatches(std::size_t offset, std::size_t first, std::size_t) override {
    end = offset + first;
    return false;
  }
  std::size_t end = 0;
};

class Listing final : public detail::MatchReceiver {
 public:
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    for (std::size_t length = first; length <= last; ++length) matches.push_back({offset, length});
    return true;
  }
  std::vector<Match> matches;
};

TEST(EarlyAnswerTest, AStopAtTheFirstMatchReadsAboutAsFarAsIt) {
  constexpr std::size_t kText = std::size_t{4} << 20;
  // A chunk of starts beside: what a run may read past the match before it
  // looks at its receiver again.
  constexpr std::size_t kChunk = std::size_t{64} << 10;
  const auto plan = detail::planPattern("error*timeout", CaseMode::exact);
  const auto engine = detail::makeEngine(plan);
  for (const std::size_t quiet : {std::size_t{0}, std::size_t{100} << 10, std::size_t{1} << 20}) {
    SCOPED_TRACE("first error after " + std::to_string(quiet) + " bytes");
    const std::string text = logText(kText, quiet);
    detail::workCounter() = 0;
    FirstMatch first;
    engine->prepare(text, {nullptr, nullptr, true})->run(first);
    ASSERT_GT(first.end, quiet);
    // Work units: a scan counts one for 32 bytes, a step one; some 4 a byte
    // would be a walk that tests every byte at every step.
    EXPECT_LE(detail::workCounter(), 4 * (first.end + kChunk)) << "first match ends at " << first.end;
  }
}

// Of the matches of `pattern` in `text`, the list each engine gives, and the
// planner's, prepared for early answers under a slack so small that its
// walk of a start gives up between the pieces of that start's lengths.
TEST(EarlyAnswerTest, AStartGivenUpPartwayHandsOnOnlyTheLengthsLeft) {
  testing::SeededRandom random(3);
  std::string text(std::size_t{1300} << 10, 'a');
  for (char& c : text) c = static_cast<char>('a' + random.below(16));
  for (std::size_t at = 1000; at + 2 < text.size(); at += 4999) text.replace(at, 2, "yz");
  for (std::size_t at = 10; at < text.size(); at += 70001) text[at] = 'x';
  const auto plan = detail::planPattern("x*yz", CaseMode::exact);
  Listing reference;
  detail::makeEngine(plan, detail::EngineKind::live)->prepare(text)->run(reference);
  ASSERT_GT(reference.matches.size(), 100u);
  Listing span;
  detail::makeEngine(plan, detail::EngineKind::span)->prepare(text)->run(span);
  EXPECT_TRUE(span.matches == reference.matches) << span.matches.size() << " against " << reference.matches.size();
  detail::EngineTuning tuning;
  tuning.spanSlack = 3000;
  tuning.spanScanCharge = 1;
  for (const bool early : {false, true}) {
    Listing planned;
    detail::makeEngine(plan, detail::EngineKind::automatic, tuning)->prepare(text, {nullptr, nullptr, early})->run(planned);
    EXPECT_TRUE(planned.matches == reference.matches)
        << (early ? "early: " : "whole: ") << planned.matches.size() << " against " << reference.matches.size();
  }
}

}  // namespace
}  // namespace gleaner
