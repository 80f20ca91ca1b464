// The production engine against the literal depth-first reference: generated
// cases with a fixed seed, and every small pattern against every short text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MatchEngine.h"
#include "ReferenceEngine.h"
#include "SeededRandom.h"

namespace gleaner {
namespace {

using detail::MatchProgram;
using detail::PatternItem;

// Takes the engine's batches as they come.
class BatchList final : public detail::MatchReceiver {
 public:
  bool onMatch(std::int32_t position, std::int32_t length) override {
    matches.push_back({position, length});
    return true;
  }
  bool onMatches(std::int32_t position, std::int32_t first, std::int32_t last) override {
    for (std::int32_t length = first; length <= last; ++length) matches.push_back({position, length});
    return true;
  }
  std::vector<TMatchPos> matches;
};

// Takes one match at a time, through the default batch handling, and numbers
// each as the component's notification does.
class NotifiedList final : public detail::MatchReceiver {
 public:
  bool onMatch(std::int32_t position, std::int32_t length) override {
    matches.push_back({position, length});
    notifications.push_back(static_cast<std::int32_t>(matches.size()));
    return true;
  }
  std::vector<TMatchPos> matches;
  std::vector<std::int32_t> notifications;
};

std::string show(const std::vector<TMatchPos>& matches) {
  std::string out;
  for (const TMatchPos& m : matches) out += std::to_string(m.position) + ";" + std::to_string(m.length) + " ";
  return out;
}

std::string show(const std::vector<PatternItem>& items, const std::string& text, bool caseSensitive) {
  std::string out = caseSensitive ? "case-sensitive" : "not case-sensitive";
  out += ", text \"" + text + "\", items:";
  for (const PatternItem& item : items) out += " " + std::to_string(item.count) + setToText(item.chars);
  return out;
}

// Compares one program over one text with the reference; true when equal.
bool agrees(const MatchProgram& program, const std::string& text) {
  const auto expected =
      testing::referenceMatches(program.items(), text, program.caseSensitive());
  BatchList batches;
  program.run(text, batches);
  if (batches.matches.size() != expected.size() ||
      !std::equal(expected.begin(), expected.end(), batches.matches.begin(),
                  [](const TMatchPos& a, const TMatchPos& b) {
                    return a.position == b.position && a.length == b.length;
                  })) {
    ADD_FAILURE() << show(program.items(), text, program.caseSensitive()) << "\n  reference: "
                  << show(expected) << "\n  engine:    " << show(batches.matches);
    return false;
  }
  return true;
}

using Random = testing::SeededRandom;

// Bytes that exercise folding: plain and capital letters, Latin-1 capitals
// and small letters, and the bytes folding leaves alone.
const std::uint8_t kAlphabet[] = {'a', 'b', 'c', 'A', 'B', ' ', 0xC0, 0xE0, 0xD7, 0xDF, '>'};

TCharSet randomSet(Random& random) {
  switch (random.below(8)) {
    case 0: return TCharSet::full();
    case 1: return TCharSet();
    default: break;
  }
  TCharSet set;
  const std::uint32_t members = 1 + random.below(3);
  for (std::uint32_t i = 0; i < members; ++i) set.add(kAlphabet[random.below(sizeof kAlphabet)]);
  if (random.below(4) == 0) set = set.complement();
  return set;
}

std::int32_t randomCount(Random& random) {
  switch (random.below(16)) {
    case 0: return 2147483647;
    case 1: return -1;  // the compiler refuses it; the engine takes any bytes
    case 2: return 3;
    case 3:
    case 4: return 2;
    default: return static_cast<std::int32_t>(random.below(2));
  }
}

TEST(DifferentialTest, GeneratedCasesAgreeWithTheReference) {
  Random random(20240611);
  int failures = 0;
  for (int c = 0; c < 4000 && failures < 5; ++c) {
    // Now and then a longer text, with few items: the reference is exponential.
    const bool longText = c % 10 == 0;
    std::vector<PatternItem> items(random.below(longText ? 4 : 7));
    for (PatternItem& item : items) item = {randomCount(random), randomSet(random)};
    std::string text(random.below(longText ? 80 : 24), ' ');
    // Texts mostly from a few bytes, so that runs and repeats are common.
    const std::uint32_t spread = 2 + random.below(sizeof kAlphabet - 1);
    for (char& ch : text) ch = static_cast<char>(kAlphabet[random.below(spread)]);
    const MatchProgram program(items, random.below(2) == 0);
    if (!agrees(program, text)) ++failures;
  }
}

// Elements over the letters a, b, c: each letter, "?", "*" and "*[a,b]".
std::vector<PatternItem> smallWorldElements() {
  std::vector<PatternItem> elements;
  for (char letter : {'a', 'b', 'c'}) {
    TCharSet set;
    set.add(static_cast<std::uint8_t>(letter));
    elements.push_back({1, set});
  }
  elements.push_back({1, TCharSet::full()});
  elements.push_back({0, TCharSet::full()});
  TCharSet ab;
  ab.addRange('a', 'b');
  elements.push_back({0, ab});
  return elements;
}

// Every text of up to 6 letters over a, b, c, the empty one included.
const std::vector<std::string>& smallWorldTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> all{""};
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].size() < 6)
        for (char letter : {'a', 'b', 'c'}) all.push_back(all[i] + letter);
    return all;
  }();
  return texts;
}

// Every pattern of up to 4 elements that begins with `first` (all shorter
// ones and the empty one too when `first` is -1), against every text. Split
// by the first element so that the parts can run side by side.
class SmallWorld : public ::testing::TestWithParam<int> {};

TEST_P(SmallWorld, AgreesWithTheReference) {
  const auto elements = smallWorldElements();
  std::vector<std::vector<PatternItem>> patterns;
  if (GetParam() < 0) {
    patterns.push_back({});
    for (std::size_t i = 0; i < patterns.size(); ++i)
      if (patterns[i].size() < 3)
        for (const PatternItem& element : elements) {
          auto longer = patterns[i];
          longer.push_back(element);
          patterns.push_back(std::move(longer));
        }
  } else {
    for (const PatternItem& second : elements)
      for (const PatternItem& third : elements)
        for (const PatternItem& fourth : elements)
          patterns.push_back({elements[static_cast<std::size_t>(GetParam())], second, third, fourth});
  }
  int failures = 0;
  for (const auto& items : patterns) {
    const MatchProgram program(items, true);
    for (const std::string& text : smallWorldTexts())
      if (!agrees(program, text) && ++failures == 5) return;
  }
}

INSTANTIATE_TEST_SUITE_P(DifferentialTest, SmallWorld, ::testing::Range(-1, 6));

TEST(DifferentialTest, NotificationsNumberTheMatchesInOrder) {
  // "*x*" over a run: many combinations yield each match, each is told once.
  TCharSet x;
  x.add('x');
  const MatchProgram program({{0, TCharSet::full()}, {1, x}, {0, TCharSet::full()}}, true);
  const std::string text = "xxaxx";
  NotifiedList told;
  program.run(text, told);
  const auto expected = testing::referenceMatches(program.items(), text, true);
  EXPECT_EQ(show(told.matches), show(expected));
  std::vector<std::int32_t> numbers(expected.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::int32_t>(i + 1);
  EXPECT_EQ(told.notifications, numbers);
}

// Deep patterns run without recursion: 100,000 "*" items and 1,000,000
// literal items over 1 KiB.
TEST(EngineDepthTest, VeryLongPatternsFinish) {
  const std::string text(1024, 'a');
  BatchList stars;
  MatchProgram(std::vector<PatternItem>(100000, {0, TCharSet::full()}), false).run(text, stars);
  EXPECT_EQ(stars.matches.size(), 1024u * 1025u / 2);
  EXPECT_EQ(stars.matches.back().position, 1024);

  TCharSet a;
  a.add('a');
  BatchList literals;
  MatchProgram(std::vector<PatternItem>(1000000, {1, a}), false).run(text, literals);
  EXPECT_TRUE(literals.matches.empty());

  // Alternating items that cannot be merged away.
  TCharSet b;
  b.add('b');
  std::vector<PatternItem> alternating;
  for (int i = 0; i < 20000; ++i) {
    alternating.push_back({0, a});
    alternating.push_back({0, b});
  }
  alternating.push_back({1, a});
  BatchList mixed;
  MatchProgram(alternating, true).run(std::string_view(text).substr(0, 64), mixed);
  EXPECT_EQ(mixed.matches.size(), 64u * 65u / 2);
}

}  // namespace
}  // namespace gleaner
