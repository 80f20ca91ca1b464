// The group count of plans with character steps, over the classes of their
// characters: random patterns over characters of one to four bytes and
// invalid bytes, in every case mode, within lines or not, over all starts
// and over ranges cut anywhere (inside characters too), on one thread and
// in pieces, against the reference over code points; a plan of more than
// 256 classes gets no counter; the Matcher's count of many matches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CharacterReference.h"
#include "SeededRandom.h"
#include "compile/CharacterCompiler.h"
#include "engines/groups/GroupCounter.h"
#include "gleaner/Matcher.h"
#include "search/SearchWatch.h"

namespace gleaner {
namespace {

using detail::CountTuning;
using detail::GroupCounter;
using detail::StartRange;

// The reference's matches, within lines where asked: no LF in a match, and
// none ending on the CR of a CR LF.
std::vector<TMatchPos> referenceOf(const std::string& pattern, const std::string& text, CaseMode mode,
                                   bool withinLines) {
  std::vector<TMatchPos> out;
  for (const TMatchPos& m :
       testing::characterReferenceMatches(detail::compileCharacterPattern(pattern, mode), text, mode)) {
    const auto begin = static_cast<std::size_t>(m.position - 1), end = begin + static_cast<std::size_t>(m.length);
    if (withinLines && (text.substr(begin, end - begin).find('\n') != std::string::npos ||
                        (text[end - 1] == '\r' && end < text.size() && text[end] == '\n')))
      continue;
    out.push_back(m);
  }
  return out;
}

std::size_t within(const std::vector<TMatchPos>& matches, StartRange range) {
  std::size_t n = 0;
  for (const TMatchPos& m : matches) {
    const auto at = static_cast<std::size_t>(m.position - 1);
    n += at >= range.begin && at < range.end;
  }
  return n;
}

CountTuning inPieces(std::size_t pieceBytes, std::size_t noteBytes) {
  CountTuning tuning;
  tuning.pieceBytes = pieceBytes;
  tuning.noteBytes = noteBytes;
  return tuning;
}

// Every character in a class of the plan's, ASCII too, not as itself.
CountTuning byClassesOnly() {
  CountTuning tuning;
  tuning.classesBeyondAscii = 0;
  return tuning;
}

TEST(CharacterGroupCountTest, RandomPatternsCountAsTheReferenceOverCodePoints) {
  // Bytes of no sequence: lone continuation, truncated, overlong, surrogate.
  const std::vector<std::string> alphabet = {"a", "b", "k", "s", "\r", "\n", "\xC3\xA9", "\xC3\x89", "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80", "\xE2\x84\xAA", "\xC5\xBF", "\x80", "\xE2\x82",
                                             "\xC0\xAF", "\xED\xA0\x80"};
  const std::vector<std::string> elements = {"a", "k", "S", "\xC3\xA9", "\xE2\x82\xAC", "?", "*", "*[$2]", "*[$3]",
                                             "?[a-\xC3\xA9]", "?[!,\xE2\x82\xAC]", "*[a,\xF0\x9F\x98\x80]", "?[#$C9]",
                                             "*[!,a]", "\xC3\x89", "?[b,#$6B]", "*[!,b]b", "?[#13]", "*[!,#10]", "?[#0]"};
  const struct {
    const char* name;
    CountTuning tuning;
    unsigned threads;
  } variants[] = {{"one thread", {}, 1},
                  {"pieces of 3, noted every byte", inPieces(3, 1), 3},
                  {"ASCII in classes too", byClassesOnly(), 1}};
  testing::SeededRandom random(2727);
  std::size_t counted = 0;
  for (int round = 0; round < 300; ++round) {
    std::string pattern = random.below(2) ? "*" : "";  // a plan of any length has a counter
    for (std::size_t n = 1 + random.below(3); n-- > 0;) pattern += elements[random.below(elements.size())];
    std::string text;
    for (std::size_t n = random.below(16); n-- > 0;) text += alphabet[random.below(alphabet.size())];
    const CaseMode mode = std::vector{CaseMode::exact, CaseMode::latin1, CaseMode::ascii, CaseMode::unicode}[random.below(4)];
    const bool withinLines = random.below(3) == 0;
    const auto plan = detail::planPattern(pattern, mode, withinLines, TextMode::utf8);
    if (!plan->hasCharacterSteps() || plan->neverMatches) continue;
    const std::vector<TMatchPos> expected = referenceOf(pattern, text, mode, withinLines);
    // Ranges as a list's chunks, cut at any byte, some left out.
    std::vector<StartRange> ranges;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.size(), at + 1 + random.below(5));
      if (random.below(4) != 0) ranges.push_back({at, end});
      at = end;
    }
    for (const auto& variant : variants) {
      const auto counter = GroupCounter::make(*plan, variant.tuning);
      ASSERT_TRUE(counter) << pattern;
      const detail::SearchTasks tasks(variant.threads);
      const GroupCounter::Context context{nullptr, &tasks, {}, nullptr};
      const std::string shown = std::string(variant.name) + ", pattern " + pattern + ", text " + text;
      EXPECT_EQ(counter->count(text, {StartRange{}}, context), expected.size()) << shown;
      const auto each = counter->countEach(text, ranges, context);
      ASSERT_TRUE(each) << shown;
      for (std::size_t r = 0; r < ranges.size(); ++r)
        EXPECT_EQ((*each)[r], within(expected, ranges[r]))
            << shown << ", starts " << ranges[r].begin << ".." << ranges[r].end;
      if (ranges.size() >= 2) {
        const std::vector<StartRange> two{ranges.front(), ranges.back()};
        EXPECT_EQ(counter->count(text, two, context), within(expected, two[0]) + within(expected, two[1])) << shown;
      }
    }
    ++counted;
  }
  EXPECT_GT(counted, 150u);
}

// Each distinct character of a literal is a class of its own: past 256 the
// plan gets no counter, and its count lists.
TEST(CharacterGroupCountTest, MoreThan256ClassesGetNoCounter) {
  const auto literal = [](char32_t first, std::size_t n) {
    std::string out = "*";
    for (char32_t c = first; c < first + n; ++c) detail::appendUtf8(out, c);
    return out;
  };
  // With the class of every other character.
  const std::string within = literal(0x100, 255) + "?", past = literal(0x100, 256) + "?";
  EXPECT_TRUE(GroupCounter::make(*detail::planPattern(within, CaseMode::exact, false, TextMode::utf8)));
  EXPECT_FALSE(GroupCounter::make(*detail::planPattern(past, CaseMode::exact, false, TextMode::utf8)));
  MatchOptions options;
  options.text = TextMode::utf8;
  const std::string letters = past.substr(1, past.size() - 2);
  const std::string text = "a" + letters + "\xC3\xA9" + letters + "b";
  // Ending after the first run: the starts at "a" and at the run; after
  // the second: those and the one at each character up to it.
  for (const std::string& pattern : {within, past}) EXPECT_EQ(Matcher(pattern, options).count(text), 2u + 259u);
}

// Matches growing with the square of the text: the Matcher's count goes
// to groups at once or on the way, and a list is laid out from the chunks'
// counts.
TEST(CharacterGroupCountTest, ManyMatchesAreCountedAsTheTextHolds) {
  testing::SeededRandom random(4242);
  const std::vector<std::string> alphabet = {"\xC3\xA0", "\xC3\xBF", "b", "x", "\x80", "\xE2\x82", "\xF0\x9F\x98\x80"};
  std::string text;
  std::size_t accented = 0, expected = 0, expectedShort = 0, shortSize = 0;
  // A text of 4 MiB is probed and counted by groups at once.
  while (text.size() < (std::size_t{4} << 20)) {
    const std::size_t k = random.below(alphabet.size());
    text += alphabet[k];
    if (k < 2) ++accented;
    if (k == 2) expected += accented;
    if (text.size() <= 200000) {
      expectedShort = expected;
      shortSize = text.size();
    }
  }
  MatchOptions options;
  options.text = TextMode::utf8;
  const Matcher matcher("?[\xC3\xA0-\xC3\xBF]*b", options);
  EXPECT_EQ(matcher.count(text), expected);
  // A shorter one lists and goes over to groups on the way.
  EXPECT_EQ(matcher.count(std::string_view(text).substr(0, shortSize)), expectedShort);
  const std::string shorter = text.substr(0, 6000);
  EXPECT_EQ(matcher.findAll(shorter).size(), matcher.count(shorter));
  options.withinLines = true;
  const std::string lines = "\xC3\xA0" "b\r\n\xC3\xA0\r\nb\xC3\xA0\rb";
  EXPECT_EQ(Matcher("?[\xC3\xA0-\xC3\xBF]*", options).count(lines), 6u);
}

}  // namespace
}  // namespace gleaner
