// The UTF-8 mode: random patterns over characters of one to four bytes and
// invalid bytes, through every engine and the Matcher, against
// the reference over code points; the case rows of simple folding; the
// refusals of the pattern reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CharacterReference.h"
#include "EngineMatches.h"
#include "EngineVariants.h"
#include "ErrorOf.h"
#include "SeededRandom.h"
#include "compile/CharacterCompiler.h"
#include "engines/span/CharacterSteps.h"
#include "engines/Engine.h"
#include "gleaner/UGleaner.h"

namespace gleaner {
namespace {

MatchOptions utf8(CaseMode mode = CaseMode::exact) {
  MatchOptions options;
  options.caseMode = mode;
  options.text = TextMode::utf8;
  return options;
}

std::vector<TMatchPos> positions(const std::vector<Match>& matches) {
  std::vector<TMatchPos> out;
  for (const Match& m : matches)
    out.push_back({static_cast<std::int32_t>(m.offset + 1), static_cast<std::int32_t>(m.length)});
  return out;
}

std::string show(const std::vector<TMatchPos>& matches) {
  std::string out;
  for (const TMatchPos& m : matches) out += std::to_string(m.position) + ";" + std::to_string(m.length) + " ";
  return out;
}

TEST(Utf8Test, RandomPatternsMatchTheReferenceOverCodePoints) {
  // One to four bytes a character, the Kelvin sign and s-like letters for
  // the folds, and bytes of no sequence: lone continuation, truncated,
  // overlong, surrogate.
  const std::vector<std::string> alphabet = {"a", "b", "k", "s", "\xC3\xA9", "\xC3\x89", "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80", "\xE2\x84\xAA", "\xC5\xBF", "\x80", "\xE2\x82",
                                             "\xC0\xAF", "\xED\xA0\x80"};
  const std::vector<std::string> elements = {"a", "k", "S", "\xC3\xA9", "\xE2\x82\xAC", "?", "*", "*[$2]",
                                             "?[a-\xC3\xA9]", "?[!,\xE2\x82\xAC]", "?[#8364]", "*[a,\xF0\x9F\x98\x80]",
                                             "?[#$C9]", "*[!,a]", "\xC3\x89", "*[a-c]", "?[b,#$6B]", "*[!,b]b"};
  testing::SeededRandom random(27);
  std::size_t decoded = 0, matched = 0;
  for (int round = 0; round < 300; ++round) {
    std::string pattern;
    for (std::size_t n = 1 + random.below(4); n-- > 0;) pattern += elements[random.below(elements.size())];
    std::string text;
    for (std::size_t n = random.below(12); n-- > 0;) text += alphabet[random.below(alphabet.size())];
    const CaseMode mode = std::vector{CaseMode::exact, CaseMode::latin1, CaseMode::ascii, CaseMode::unicode}[random.below(4)];
    const auto items = detail::compileCharacterPattern(pattern, mode);
    const auto expected = testing::characterReferenceMatches(items, text, mode);
    const auto plan = detail::makePlan(items, mode, false, TextMode::utf8);
    for (const testing::EngineVariant& variant : testing::engineVariants()) {
      bool wellFormed = true;
      const auto found =
          testing::engineMatches(*testing::makeEngine(plan, variant), text, wellFormed);
      EXPECT_TRUE(wellFormed);
      EXPECT_EQ(show(found), show(expected)) << variant.name << ", pattern " << pattern << ", text " << text;
    }
    if (plan->hasCharacterSteps()) {
      // The walk guided by the backward pass, which long texts reach.
      struct Guided final : detail::Engine {
        explicit Guided(std::shared_ptr<const detail::SearchPlan> p) : Engine(p), steps(*p) {}
        std::unique_ptr<const detail::PreparedText> prepare(std::string_view t,
                                                            const detail::PrepareContext& c) const override {
          return steps.prepare(t, c, std::size_t{1} << 30, true);
        }
        detail::CharacterSteps steps;
      } guided(plan);
      bool wellFormed = true;
      EXPECT_EQ(show(testing::engineMatches(guided, text, wellFormed)), show(expected))
          << "guided, pattern " << pattern << ", text " << text;
    }
    const Matcher matcher(pattern, utf8(mode));
    EXPECT_EQ(show(positions(matcher.findAll(text))), show(expected)) << pattern << " / " << text;
    EXPECT_EQ(matcher.count(text), expected.size()) << pattern << " / " << text;
    std::vector<Match> walked, visited;
    for (const Match& m : matcher.matches(text)) walked.push_back(m);
    matcher.forEach(text, [&](const Match& m) { visited.push_back(m); });
    EXPECT_EQ(show(positions(walked)), show(expected)) << pattern << " / " << text;
    EXPECT_EQ(show(positions(visited)), show(expected)) << pattern << " / " << text;
    decoded += plan->hasCharacterSteps();
    matched += !expected.empty();
  }
  // The draw reaches both kinds of plan, and matches.
  EXPECT_GT(decoded, 100u);
  EXPECT_LT(decoded, 290u);
  EXPECT_GT(matched, 60u);
}

struct Row {
  const char* pattern;
  const char* text;
  const char* matches;
};

void expectRows(const std::vector<Row>& rows, CaseMode mode) {
  for (const Row& row : rows)
    EXPECT_EQ(show(positions(Matcher(row.pattern, utf8(mode)).findAll(std::string_view(row.text)))), row.matches)
        << row.pattern << " in " << row.text;
}

TEST(Utf8Test, WildcardsTakeWholeCharactersAndInvalidBytesOneByOne) {
  expectRows({
                 {"?", "\xC3\xA9", "1;2 "},
                 {"*", "\xC3\xA9\xE2\x82\xAC", "1;2 1;5 3;3 "},
                 {"*[$2]", "a\xF0\x9F\x98\x80" "b", "1;5 2;5 "},
                 {"?[#321]", "\xC5\x81" "A", "1;2 "},         // code point U+0141
                 {"?[#$20AC]", "\xE2\x82\xAC", "1;3 "},
                 {"?[\xC3\xA0-\xC3\xBF]", "\xC3\x9F\xC3\xA0\xC3\xBF", "3;2 5;2 "},
                 {"a?b", "a\x80" "b", "1;3 "},               // a lone continuation byte
                 {"a?[#128]b", "a\x80" "b", ""},             // is no code point
                 {"a?[!,x]b", "a\x80" "b", "1;3 "},
                 {"a?b", "a\xE2\x82" "b", ""},               // a truncated sequence is two
                 {"a??b", "a\xE2\x82" "b", "1;4 "},
                 {"a??b", "a\xC0\xAF" "b", "1;4 "},          // an overlong form
                 {"a???b", "a\xED\xA0\x80" "b", "1;5 "},     // a surrogate
                 {"\xC3\xA9", "\xC3\xA9\xC3\xA9", "1;2 3;2 "},
                 // Runs that bytes take alike, and where they begin and end.
                 {"<*[!,>]>", "<\xC3\xA9>", "1;4 "},
                 {"*[a-c]*[!,x]y", "\xC3\xA9y", "1;3 3;1 "},
                 {"y*[!,x]*[a-c]", "y\xC3\xA9", "1;1 1;3 "},
                 {"*[a-c]?", "\xC3\xA9", "1;2 "},
             },
             CaseMode::exact);
}

TEST(Utf8Test, SimpleFoldingRows) {
  const char* sharpS = "\xC3\x9F";
  const char* capitalSharpS = "\xE1\xBA\x9E";
  const char* longS = "\xC5\xBF";
  const char* kelvin = "\xE2\x84\xAA";
  const auto count = [](const std::string& pattern, const std::string& text) {
    return Matcher(pattern, utf8(CaseMode::unicode)).count(text);
  };
  EXPECT_EQ(count(capitalSharpS, sharpS), 1u);
  EXPECT_EQ(count(sharpS, capitalSharpS), 1u);
  EXPECT_EQ(count(sharpS, "ss"), 0u);
  EXPECT_EQ(count(longS, "s"), 1u);
  EXPECT_EQ(count("s", std::string("S") + longS), 2u);
  for (const std::string k : {"K", "k", kelvin}) EXPECT_EQ(count(k, std::string("Kk") + kelvin), 3u) << k;
  for (const std::string sigma : {"\xCE\xA3", "\xCF\x83", "\xCF\x82"})
    EXPECT_EQ(count(sigma, "\xCE\xA3\xCF\x83\xCF\x82"), 3u) << sigma;
  EXPECT_EQ(count("\xC4\xB0", "\xC4\xB0iI"), 1u);  // İ has no simple folding
  EXPECT_EQ(count("i", "\xC4\xB0"), 0u);
  EXPECT_EQ(count("?[k]", kelvin), 1u);
  // latin1 folds the ISO 8859-1 capitals as characters, but not the sign ×.
  EXPECT_EQ(Matcher("\xC3\x80", utf8(CaseMode::latin1)).count("\xC3\xA0\xC3\x80"), 2u);
  EXPECT_EQ(Matcher("\xC3\x97", utf8(CaseMode::latin1)).count("\xC3\xB7"), 0u);
  EXPECT_EQ(Matcher("\xC3\xA9", utf8(CaseMode::ascii)).count("\xC3\x89"), 0u);
  EXPECT_EQ(Matcher("k", utf8(CaseMode::latin1)).count(kelvin), 0u);
}

// Fixed steps of bytes and whole characters are found from bits, a window
// of 4096 starts at a time, where ASCII settles them; a character beyond
// ASCII leaves its start to the walk. Each middle character sits at every
// place around a window's edge, among ASCII matches found by the bits alone.
TEST(Utf8Test, CharactersBeyondAsciiBetweenBytesAreFoundAtEveryPlace) {
  struct Middle {
    const char* bytes;
    const char* pattern;  // the characters it is
  };
  const std::vector<Middle> middles = {{"\xC3\xA9", "e?t"},       {"\xE2\x82\xAC", "e?t"}, {"\xF0\x9F\x98\x80", "e?t"},
                                       {"\x80", "e?t"},            {"\xFF", "e?t"},          {"\xE2\x82", "e??t"},
                                       {"\xED\xA0\x80", "e???t"}, {"\xC3\xA9" "e", "e??t"}};
  for (const Middle& middle : middles) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{4000}, std::size_t{4093}, std::size_t{4094},
                                 std::size_t{4095}, std::size_t{4096}, std::size_t{4097}, std::size_t{4158},
                                 std::size_t{4159}, std::size_t{4160}}) {
      std::string text;
      while (text.size() < at) text += "ext ";
      text.resize(at);
      const std::string found = std::string("e") + middle.bytes + "t";
      text += found + " e t" + std::string(5000, 'x') + "eat";
      const Matcher matcher(middle.pattern, utf8());
      std::vector<Match> all = matcher.findAll(text);
      const bool has = std::any_of(all.begin(), all.end(),
                                   [&](const Match& m) { return m.offset == at && m.length == found.size(); });
      EXPECT_TRUE(has) << middle.pattern << " with " << found.size() << " bytes at " << at;
      const auto expected = testing::characterReferenceMatches(
          detail::compileCharacterPattern(middle.pattern, CaseMode::exact), text, CaseMode::exact);
      EXPECT_EQ(show(positions(all)), show(expected)) << middle.pattern << " at " << at;
      EXPECT_EQ(matcher.count(text), expected.size()) << middle.pattern << " at " << at;
    }
  }
}

// Runs of characters over texts of a few hundred bytes, through every engine
// and the paths its tunings force: blocks of a few starts and windows in
// chunks of a few bytes cut the text anywhere, also inside a character,
// and each stretch must decode as the whole text does.
TEST(Utf8Test, CharacterRunsOverLongerTextsThroughEveryEngine) {
  const std::vector<std::string> alphabet = {"a", "b", "x", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                             "\x80", "\xE2\x82", "\xED\xA0\x80", "\xC3\xA0"};
  const std::vector<std::string> elements = {"a", "b", "\xC3\xA9", "?", "*", "*[!,x]", "?[\xC3\xA0-\xC3\xBF]",
                                             "*[a-\xC3\xBF]", "?[!,a]", "*[$2]", "\xE2\x82\xAC", "?[!,\xC3\xA9]"};
  testing::SeededRandom random(2701);
  for (int round = 0; round < 40; ++round) {
    std::string pattern;
    for (std::size_t n = 2 + random.below(3); n-- > 0;) pattern += elements[random.below(elements.size())];
    std::string text;
    const std::size_t size = 100 + random.below(300);
    while (text.size() < size) text += alphabet[random.below(alphabet.size())];
    const auto items = detail::compileCharacterPattern(pattern, CaseMode::exact);
    const auto expected = testing::characterReferenceMatches(items, text, CaseMode::exact);
    const auto plan = detail::makePlan(items, CaseMode::exact, false, TextMode::utf8);
    for (const testing::EngineVariant& variant : testing::engineVariants()) {
      bool wellFormed = true;
      const auto found = testing::engineMatches(*testing::makeEngine(plan, variant), text, wellFormed);
      EXPECT_TRUE(wellFormed);
      ASSERT_EQ(show(found), show(expected)) << variant.name << ", pattern " << pattern << ", text " << text;
    }
  }
}

// The live positions decode a MiB of the text at a time: a character that
// crosses from one MiB into the next is one character still, whatever byte
// of it the next MiB begins with.
TEST(Utf8Test, ACharacterAcrossTheLivePositionsSlicesIsOne) {
  const std::size_t slice = std::size_t{1} << 20;
  for (const std::string character : {"\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    for (std::size_t before = 1; before < character.size(); ++before) {
      const std::string text = std::string(slice - before, 'a') + character + "b";
      for (const char* pattern : {"?b", "?[!,a]b"}) {
        const auto plan = detail::planPattern(pattern, CaseMode::exact, false, TextMode::utf8);
        bool wellFormed = true;
        const auto found =
            testing::engineMatches(*detail::makeEngine(plan, detail::EngineKind::live), text, wellFormed);
        ASSERT_EQ(found.size(), 1u) << pattern << ", " << before << " bytes before the slice";
        EXPECT_EQ(found[0].position, static_cast<std::int32_t>(slice - before + 1));
        EXPECT_EQ(found[0].length, static_cast<std::int32_t>(character.size() + 1));
      }
    }
  }
}

// Random fixed patterns over long texts, mostly ASCII, against the reference.
TEST(Utf8Test, FixedStepsOverLongTextsMatchTheReference) {
  const std::vector<std::string> alphabet = {"e", "t", "x", " ", "e", "t", " ", "\xC3\xA9", "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80", "\x80", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xFF"};
  const std::vector<std::string> elements = {"e", "t", " ", "?", "??", "*[$2]", "\xC3\xA9", "\xE2\x82\xAC"};
  testing::SeededRandom random(4096);
  for (int round = 0; round < 24; ++round) {
    std::string pattern;
    for (std::size_t n = 1 + random.below(4); n-- > 0;) pattern += elements[random.below(elements.size())];
    std::string text;
    const std::size_t size = 4000 + random.below(6000);
    while (text.size() < size) text += alphabet[random.below(random.below(3) == 0 ? alphabet.size() : 7)];
    const auto expected = testing::characterReferenceMatches(
        detail::compileCharacterPattern(pattern, CaseMode::exact), text, CaseMode::exact);
    const Matcher matcher(pattern, utf8());
    EXPECT_EQ(show(positions(matcher.findAll(text))), show(expected)) << pattern;
    EXPECT_EQ(matcher.count(text), expected.size()) << pattern;
  }
}

// Every start's walk would run to the end of the text: the backward pass
// takes over, and the starts that lead nowhere cost nothing.
TEST(Utf8Test, LongRunsWithoutAMatchEndInLinearTime) {
  const std::string as(40000, 'a');
  EXPECT_EQ(Matcher("?*z", utf8()).count(as), 0u);
  EXPECT_EQ(Matcher("?*[!,z]z", utf8()).count(as + "z" + as), 40000u);
  const auto found = Matcher("?*z?", utf8()).findAll(as + "z\xC3\xA9" + as);
  ASSERT_EQ(found.size(), 40000u);
  EXPECT_EQ(found.back().offset, 39999u);
  EXPECT_EQ(found.back().length, 4u);
}

TEST(Utf8Test, WithinLinesCharactersStopAtLineFeeds) {
  MatchOptions options = utf8();
  options.withinLines = true;
  const auto list = [&](const char* pattern, std::string_view text) {
    return show(positions(Matcher(pattern, options).findAll(text)));
  };
  EXPECT_EQ(list("a*b", "a\nb a\xC3\xA9" "b"), "5;4 ");
  EXPECT_EQ(list("?*[!,x]", "\xC3\xA9\n"), "1;2 ");
  EXPECT_EQ(list("a?", "a\r\n"), "");  // the CR of CR LF ends the line
}

TEST(Utf8Test, LengthsStayInBytes) {
  const Matcher matcher("?\xC3\xA9", utf8());
  EXPECT_EQ(matcher.minLength(), 3u);
  EXPECT_EQ(matcher.maxLength(), 6u);
  EXPECT_EQ(Matcher("a*", utf8()).maxLength(), std::nullopt);
}

TEST(Utf8Test, RefusalsCarryTheirOffsets) {
  struct Refusal {
    const char* pattern;
    std::int32_t offset;
    const char* reason;
  };
  for (const Refusal& r : std::vector<Refusal>{{"ab\xFF", 3, "invalid UTF-8"},
                                                {"a\xC3", 2, "invalid UTF-8"},
                                                {"a\xED\xA0\x80", 2, "invalid UTF-8"},
                                                {"a?[#1114112]", 2, "code not a character"},
                                                {"?[#$D800]", 1, "code not a character"},
                                                {"?[a-#-1]", 1, "code not a character"}}) {
    try {
      Matcher(r.pattern, utf8());
      ADD_FAILURE() << r.pattern << " compiled";
    } catch (const EGleaner& e) {
      EXPECT_EQ(e.offset(), r.offset) << r.pattern;
      EXPECT_EQ(e.reason(), r.reason) << r.pattern;
    }
  }
  EXPECT_THROW(Matcher("a", MatchOptions{.caseMode = CaseMode::unicode}), EGleaner);
  // Bytes mode keeps the low 8 bits of a code.
  EXPECT_EQ(Matcher("?[#321]", true).count("A"), 1u);
}

}  // namespace
}  // namespace gleaner
