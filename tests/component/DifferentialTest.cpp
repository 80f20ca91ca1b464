// Every engine against the literal depth-first reference: generated cases
// with a fixed seed, and every small pattern against every short text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compile/ElementCompiler.h"
#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#include "EngineMatches.h"
#include "EngineVariants.h"
#include "ReferenceEngine.h"
#include "SeededRandom.h"

namespace gleaner {
namespace {

using detail::PatternItem;
using testing::EngineVariant;

std::vector<TMatchPos> search(const EngineVariant& variant, const std::vector<PatternItem>& items,
                              std::string_view text, CaseMode mode) {
  bool wellFormed = true;
  auto found = testing::engineMatches(
      *testing::makeEngine(detail::makePlan(items, mode), variant), text, wellFormed);
  EXPECT_TRUE(wellFormed) << "a batch of lengths is empty or starts at 0";
  return found;
}

std::string show(const std::vector<TMatchPos>& matches) {
  std::string out;
  for (const TMatchPos& m : matches) out += std::to_string(m.position) + ";" + std::to_string(m.length) + " ";
  return out;
}

const char* nameOf(CaseMode mode) {
  switch (mode) {
    case CaseMode::exact: return "exact";
    case CaseMode::latin1: return "latin1";
    case CaseMode::ascii: return "ascii";
    case CaseMode::unicode: return "unicode";
  }
  return "?";
}

std::string show(const std::vector<PatternItem>& items, const std::string& text, CaseMode mode) {
  std::string out = nameOf(mode);
  out += ", text \"" + text + "\", items:";
  for (const PatternItem& item : items) out += " " + std::to_string(item.count) + setToText(item.chars);
  return out;
}

bool sameMatches(const std::vector<TMatchPos>& a, const std::vector<TMatchPos>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TMatchPos& x, const TMatchPos& y) {
    return x.position == y.position && x.length == y.length;
  });
}

// Every engine variant, made once for one pattern and mode.
class Engines {
 public:
  Engines(const std::vector<PatternItem>& items, CaseMode mode) : items_(items), mode_(mode) {
    const auto plan = detail::makePlan(items, mode);
    for (const EngineVariant& variant : testing::engineVariants())
      engines_.push_back(testing::makeEngine(plan, variant));
  }

  // Compares every engine over one text with the reference, or only those
  // of the standard tunings unless `tiny`; true when all agree.
  bool agree(const std::string& text, bool tiny = true) const {
    const auto expected = testing::referenceMatches(items_, text, mode_);
    bool all = true;
    const auto& variants = testing::engineVariants();
    for (std::size_t v = 0; v < variants.size(); ++v) {
      if (!tiny && variants[v].tiny) continue;
      bool wellFormed = true;
      const auto found = testing::engineMatches(*engines_[v], text, wellFormed);
      EXPECT_TRUE(wellFormed) << "a batch of lengths is empty or starts at 0";
      if (!sameMatches(found, expected)) {
        ADD_FAILURE() << variants[v].name << ", " << show(items_, text, mode_)
                      << "\n  reference: " << show(expected) << "\n  engine:    " << show(found);
        all = false;
      }
    }
    return all;
  }

 private:
  std::vector<PatternItem> items_;
  CaseMode mode_;
  std::vector<std::unique_ptr<const detail::Engine>> engines_;
};

bool agrees(const std::vector<PatternItem>& items, const std::string& text, CaseMode mode) {
  return Engines(items, mode).agree(text);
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
    const auto mode = static_cast<CaseMode>(random.below(3));
    if (!agrees(items, text, mode)) ++failures;
  }
}

// Rare or absent matches: patterns over x and y against texts that hold x
// but few or no y, where a search that walks every start to the end of the
// text finds nothing for most of them.
TEST(DifferentialTest, RareMatchesAgreeWithTheReference) {
  Random random(20261230);
  const char* patterns[] = {"x*y", "*y", "x*yy", "?*[x]y", "*[x]y", "x?*y", "*x*y*"};
  int failures = 0;
  for (const char* pattern : patterns) {
    const std::vector<PatternItem> items = detail::compilePattern(pattern);
    for (int c = 0; c < 60 && failures < 5; ++c) {
      std::string text(random.below(48), 'x');
      for (char& ch : text) {
        const std::uint32_t roll = random.below(40);
        ch = roll == 0 ? 'y' : roll < 4 ? 'a' : 'x';
      }
      if (!agrees(items, text, CaseMode::exact)) ++failures;
    }
  }
}

// Long texts in which the literal every match holds is rare, so that the
// strategy searches stretches around its occurrences: the span engine,
// which walks every start, is the oracle here (the reference is too slow).
TEST(DifferentialTest, RareLiteralsInLongTextsAgreeWithTheSpanEngine) {
  Random random(7);
  const char* patterns[] = {"<*[ ,#13,#10]meta*[!,>]>", "x*y", "*y", "x*yy", "?*[x]y", "*[x]y?",
                            "x?y", "y", "yy*[!,y]x", "*[a,x]y*[a,x]", "??y??", "*[$3,x]y*"};
  const char* fragments[] = {"x", "a", "xx", " ", "\r\n", "<", ">", "meta", "<meta ", "y", "ay"};
  int failures = 0;
  for (const char* pattern : patterns) {
    for (int c = 0; c < 6 && failures < 5; ++c) {
      std::string text;
      const std::size_t size = 2000 + random.below(6000);
      while (text.size() < size) {
        const std::uint32_t roll = random.below(100);
        // Mostly filler; the fragments that complete a match now and then.
        text += roll < 3 ? fragments[7 + random.below(4)] : fragments[random.below(7)];
      }
      for (CaseMode mode : {CaseMode::exact, CaseMode::latin1}) {
        const auto items = detail::compilePattern(detail::foldedPattern(pattern, mode));
        const EngineVariant spanEngine{"span", detail::EngineKind::span, {}};
        const auto span = search(spanEngine, items, text, mode);
        for (const EngineVariant& variant : testing::engineVariants()) {
          if (variant.tiny && c >= 2) continue;  // blocks and chunks of a few bytes are slow here
          const auto found = search(variant, items, text, mode);
          if (!sameMatches(found, span)) {
            ADD_FAILURE() << pattern << " over " << text.size() << " bytes (" << nameOf(mode) << "): "
                          << variant.name << " lists " << found.size() << " matches, unlike the span engine";
            ++failures;
          }
        }
      }
    }
  }
}

// Patterns of one length whose bytes the span engine's start filter may
// test all (then a start it passes is a match) or not all (a fourth class,
// a test not worth its scan, a set of several bytes): the span engine
// against live positions over long texts, in ranges long and short.
TEST(DifferentialTest, PatternsOfOneLengthAgreeWithLivePositions) {
  Random random(31);
  const char* patterns[] = {"a?c", "ab", "a??b", "?a?", "a?c?d", "a?[!,z]c", "?[a,b]?c", "a?c?[b,c]", "???"};
  std::string text(3000, 'a');
  for (char& c : text) c = "abcdz"[random.below(5)];
  const EngineVariant live{"live", detail::EngineKind::live, {}};
  const EngineVariant span{"span", detail::EngineKind::span, {}};
  for (const char* pattern : patterns) {
    const auto items = detail::compilePattern(pattern);
    for (const std::size_t size : {std::size_t{9}, std::size_t{40}, text.size()}) {
      const std::string_view part = std::string_view(text).substr(0, size);
      const auto expected = search(live, items, part, CaseMode::exact);
      EXPECT_TRUE(sameMatches(search(span, items, part, CaseMode::exact), expected)) << pattern << " over " << size;
    }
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
    const Engines engines(items, CaseMode::exact);
    // The tiny tunings cross all their boundaries within 5 bytes already.
    for (const std::string& text : smallWorldTexts())
      if (!engines.agree(text, text.size() < 6) && ++failures == 5) return;
  }
}

INSTANTIATE_TEST_SUITE_P(DifferentialTest, SmallWorld, ::testing::Range(-1, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param < 0 ? std::string("short")
                                                 : "first" + std::to_string(info.param);
                         });

// Deep patterns run without recursion in every engine: 100,000 "*" items
// and 1,000,000 literal items over 1 KiB.
TEST(EngineDepthTest, VeryLongPatternsFinish) {
  const std::string text(1024, 'a');
  TCharSet a, b;
  a.add('a');
  b.add('b');
  // Alternating items that cannot be merged away.
  std::vector<PatternItem> alternating;
  for (int i = 0; i < 20000; ++i) {
    alternating.push_back({0, a});
    alternating.push_back({0, b});
  }
  alternating.push_back({1, a});
  for (const EngineVariant& kind : testing::engineVariants()) {
    if (kind.tiny) continue;  // the same code as their standard tunings, for this
    SCOPED_TRACE(kind.name);
    const auto stars =
        search(kind, std::vector<PatternItem>(100000, {0, TCharSet::full()}), text, CaseMode::latin1);
    EXPECT_EQ(stars.size(), 1024u * 1025u / 2);
    EXPECT_EQ(stars.back().position, 1024);
    EXPECT_TRUE(search(kind, std::vector<PatternItem>(1000000, {1, a}), text, CaseMode::latin1).empty());
    EXPECT_EQ(search(kind, alternating, std::string_view(text).substr(0, 64), CaseMode::exact).size(),
              64u * 65u / 2);
  }
}

}  // namespace
}  // namespace gleaner
