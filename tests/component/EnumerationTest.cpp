// Which matches a search lists, in which order, and how DoFoundMatch counts
// them, through TGleaner and against the literal reference search.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "GleanerEvents.h"
#include "ReferenceEngine.h"

namespace gleaner {
namespace {

using testing::Keys;

// What one findFirst gave, read off a RecordingGleaner.
struct Outcome {
  bool result = false;
  TMatchPos pos;
  Keys keys;
  std::vector<std::int32_t> foundNumbers;  // the DoFoundMatch arguments
  std::vector<std::int32_t> afterCounts;   // the DoAfterFindFirst arguments
};

// Searches `text` for `pattern` after an earlier search has filled the list,
// so that every result also shows that the earlier entries are gone.
Outcome search(const std::string& text, const std::string& pattern, bool caseSensitive) {
  testing::RecordingGleaner gleaner(nullptr);
  TMatchPos pos;
  gleaner.writeText("zz");
  gleaner.writePattern("z");
  gleaner.findFirst(pos);

  gleaner.writeCaseSensitive(caseSensitive);
  gleaner.writeText(text);
  gleaner.writePattern(pattern);
  gleaner.log.clear();
  pos = {77, 88};
  Outcome out;
  out.result = gleaner.findFirst(pos);
  out.pos = pos;
  out.keys = testing::keysOf(gleaner.matches());
  for (const std::string& line : gleaner.log) {
    const auto blank = line.find(' ');
    const std::string name = line.substr(0, blank);
    if (name == "DoFoundMatch") out.foundNumbers.push_back(std::stoi(line.substr(blank + 1)));
    if (name == "DoAfterFindFirst") out.afterCounts.push_back(std::stoi(line.substr(blank + 1)));
  }
  return out;
}

using detail::itemsOf;

// The items that findFirst compiles from `pattern`.
std::vector<detail::PatternItem> compiledItems(const std::string& pattern, bool caseSensitive) {
  TPattern compiled(nullptr);
  compiled.parse(caseSensitive ? pattern : foldCase(pattern));
  return itemsOf(compiled);
}

// The reference search over the items that findFirst compiles.
Keys referenceKeys(const std::string& text, const std::string& pattern, bool caseSensitive) {
  return testing::keysOf(
      testing::referenceMatches(compiledItems(pattern, caseSensitive), text, caseSensitive));
}

// Checks everything a findFirst with `expected` as its result must show.
void expectSearch(const std::string& text, const std::string& pattern, bool caseSensitive,
                  const Keys& expected) {
  SCOPED_TRACE("text \"" + text + "\", pattern \"" + pattern + "\", " +
               (caseSensitive ? "case-sensitive" : "not case-sensitive"));
  const Outcome out = search(text, pattern, caseSensitive);
  EXPECT_EQ(out.keys, expected);
  std::vector<std::int32_t> numbers;
  for (std::size_t i = 1; i <= expected.size(); ++i) numbers.push_back(static_cast<std::int32_t>(i));
  EXPECT_EQ(out.foundNumbers, numbers);
  EXPECT_EQ(out.afterCounts, std::vector<std::int32_t>{static_cast<std::int32_t>(expected.size())});
  EXPECT_EQ(out.result, !expected.empty());
  const std::string firstKey = expected.empty() ? "1;0" : expected.front();
  EXPECT_EQ(TGleaner::matchKey(out.pos), firstKey);
}

struct EnumerationCase {
  std::string text;
  std::string pattern;
  Keys matches;
  friend void PrintTo(const EnumerationCase& c, std::ostream* os) {
    *os << "\"" << c.text << "\" / \"" << c.pattern << "\"";
  }
};

// Texts and patterns without capitals: both modes give the same list.
class EnumerationTableTest
    : public ::testing::TestWithParam<std::tuple<EnumerationCase, bool>> {};

TEST_P(EnumerationTableTest, ListsEveryDistinctMatchInOrder) {
  const auto& [c, caseSensitive] = GetParam();
  expectSearch(c.text, c.pattern, caseSensitive, c.matches);
}

TEST_P(EnumerationTableTest, AgreesWithTheReferenceSearch) {
  const auto& [c, caseSensitive] = GetParam();
  EXPECT_EQ(referenceKeys(c.text, c.pattern, caseSensitive), c.matches);
}

const EnumerationCase kEnumerationCases[] = {
    {"ab", "b", {"2;1"}},  // a fixed item may end on the last character
    {"ab", "ab", {"1;2"}},
    {"ab", "ab*", {"1;2"}},  // a variable item may take nothing at the end
    {"abc", "ab*", {"1;2", "1;3"}},
    {"a", "a*", {"1;1"}},
    {"abc", "*", {"1;1", "1;2", "1;3", "2;1", "2;2", "3;1"}},
    {"ab", "**", {"1;1", "1;2", "2;1"}},  // found several ways, counted once
    {"xxx", "*x*", {"1;1", "1;2", "1;3", "2;1", "2;2", "3;1"}},
    {"aaaa", "aa", {"1;2", "2;2", "3;2"}},
    {"aaaa", "a*a", {"1;2", "1;3", "1;4", "2;2", "2;3", "3;2"}},
    {"abcabc", "a?c", {"1;3", "4;3"}},
    {"abab", "*b", {"1;2", "1;4", "2;1", "2;3", "3;2", "4;1"}},
    {"abc", "abcd", {}},  // the minimal length exceeds the text
    {"", "?", {}},
    {"", "*", {}},
    {"abc", "", {}},  // no items: nothing searched
    {"abcd", "*[$3]", {"1;3", "2;3"}},
    {"abcd", "*[$4]", {"1;4"}},
    {"abcd", "*[$5]", {}},
    {"aab", "*[$2,a]*", {"1;2", "1;3"}},
    {"abc", "*[$0,a-b]c", {"1;3", "2;2", "3;1"}},  // a variable item taking nothing before c
    {"a-b", "*[!,a-b]", {"2;1"}},
    // Counts near the largest value: no match, never a shorter piece, and no
    // minimal length that wraps around.
    {"abc", "*[$2147483647]", {}},
    {"abc", "*[$2147483646]", {}},
    {"abc", "*[$$7FFFFFFF]", {}},
    {"abc", "a*[$2147483647]", {}},
    {"abc", "*[$2147483647]c", {}},
    {"abc", "*[$2147483647]*", {}},
    {"abc", "?*[$2147483647]", {}},
    {"abc", "*[$2147483647]*[$2147483647]*[$2]", {}},
    {"abc", "*[$2147483647]*[$2147483647]*[$2147483647]", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, EnumerationTableTest,
                         ::testing::Combine(::testing::ValuesIn(kEnumerationCases),
                                            ::testing::Bool()));

struct FoldingCase {
  std::string text;
  std::string pattern;
  bool caseSensitive;
  Keys matches;
};

// Folding applies to the tested text characters only; items are used as
// compiled, and codes in a class are not folded.
TEST(EnumerationTest, FoldsTheTestedCharactersOnly) {
  const FoldingCase cases[] = {
      {"aA", "a", false, {"1;1", "2;1"}},
      {"aA", "A", false, {"1;1", "2;1"}},  // the pattern text is folded before it compiles
      {"aA", "A", true, {"2;1"}},
      {"aA", "a", true, {"1;1"}},
      {"aA", "?[#65]", false, {}},  // an item holding "A" alone
      {"aA", "?[#65]", true, {"2;1"}},
      {"aA", "?[#97]", false, {"1;1", "2;1"}},
      {"\xC0\xE0", "\xC0", false, {"1;1", "2;1"}},
      {"\xC0\xE0", "?[#192]", false, {}},
      {"\xD7\xF7", "\xD7", false, {"1;1"}},  // 215 is not a capital
      {"\x8A\x9A", "\x9A", false, {"2;1"}},  // nor is 138
      {"\xDF", "\xDF", false, {"1;1"}},
      {"AbA", "*[a-z]", false, {"1;1", "1;2", "1;3", "2;1", "2;2", "3;1"}},
      {"AbA", "*[A-Z]", false, {"1;1", "1;2", "1;3", "2;1", "2;2", "3;1"}},
      {"AbA", "*[#65-#90]", false, {}},
      {"AbA", "*[#65-#90]", true, {"1;1", "3;1"}},
      {"AbA", "*[$2,#65-#90,b]", false, {}},
      {"AbA", "*[$2,#65-#90,b]", true, {"1;2", "2;2"}},
  };
  for (const FoldingCase& c : cases) {
    expectSearch(c.text, c.pattern, c.caseSensitive, c.matches);
    EXPECT_EQ(referenceKeys(c.text, c.pattern, c.caseSensitive), c.matches) << c.pattern;
  }
}

// Items built directly, without the component folding the pattern text.
TEST(EnumerationTest, ItemsAsCompiledMeetFoldedText) {
  TPattern lower(nullptr);
  lower.parse("a");
  TPattern upper(nullptr);
  upper.parse("A");
  EXPECT_EQ(testing::keysOf(testing::referenceMatches(itemsOf(lower), "aA", false)),
            (Keys{"1;1", "2;1"}));
  EXPECT_EQ(testing::keysOf(testing::referenceMatches(itemsOf(upper), "aA", true)), (Keys{"2;1"}));
  EXPECT_EQ(testing::keysOf(testing::referenceMatches(itemsOf(upper), "aA", false)), Keys{});
}

const char kMetaPattern[] = "<*[ ,#13,#10]meta*[!,>]>";

TEST(EnumerationTest, PresetPatternCompilesToEightItemsInBothModes) {
  TPattern compiled(nullptr);
  compiled.parse(kMetaPattern);
  ASSERT_EQ(compiled.parts().size(), 8u);
  std::int64_t minimal = 0;
  for (const TPatternPart* part : compiled.parts()) minimal += part->count;
  EXPECT_EQ(minimal, 6);
  EXPECT_EQ(foldCase(kMetaPattern), kMetaPattern);
}

struct PresetCase {
  std::string text;
  Keys caseSensitive;
  Keys notCaseSensitive;
};

TEST(EnumerationTest, PresetPatternFindsMetaTags) {
  const std::string sixLines =
      "<head>\r\n<meta a=1>\r\n< META b>\r\n<\r\nmeta>\r\n</head>";
  const PresetCase cases[] = {
      // "32;8" spans the line break between "<" and "meta>".
      {sixLines, {"9;10", "32;8"}, {"9;10", "21;9", "32;8"}},
      {"x<meta>", {"2;6"}, {"2;6"}},
      {"<meta\r\na=1>", {"1;11"}, {"1;11"}},
      {"<meta a>>", {"1;8"}, {"1;8"}},  // the class stops at the first ">"
      {"<<meta>", {"2;6"}, {"2;6"}},
      {"<meta", {}, {}},
  };
  for (const PresetCase& c : cases) {
    expectSearch(c.text, kMetaPattern, true, c.caseSensitive);
    expectSearch(c.text, kMetaPattern, false, c.notCaseSensitive);
    EXPECT_EQ(referenceKeys(c.text, kMetaPattern, true), c.caseSensitive);
    EXPECT_EQ(referenceKeys(c.text, kMetaPattern, false), c.notCaseSensitive);
  }
}

// Through the component: its folding of pattern and text, and the numbers it
// hands DoFoundMatch, for every pattern of up to three elements over a few
// kinds of item and every short text over a small alphabet, in both modes.
TEST(EnumerationTest, SmallWorldAgreesWithTheReferenceSearch) {
  const std::vector<std::string> elements = {"a", "B", "?", "*", "*[$2,b]"};
  std::vector<std::string> patterns = {""};
  for (std::size_t from = 0, size = 3; size > 0; --size) {
    const std::size_t to = patterns.size();
    for (std::size_t i = from; i < to; ++i)
      for (const std::string& e : elements) patterns.push_back(patterns[i] + e);
    from = to;
  }
  std::vector<std::string> texts = {""};
  for (std::size_t i = 0; texts[i].size() < 4; ++i)
    for (char c : {'a', 'B'}) texts.push_back(texts[i] + c);

  TGleaner gleaner(nullptr);
  std::int32_t expectedNumber = 0;
  bool numbersInOrder = true;
  gleaner.OnFoundMatch = [&](std::int32_t n) { numbersInOrder &= (n == ++expectedNumber); };
  int failures = 0;
  for (bool caseSensitive : {true, false}) {
    gleaner.writeCaseSensitive(caseSensitive);
    for (const std::string& pattern : patterns) {
      gleaner.writePattern(pattern);
      const auto items = compiledItems(pattern, caseSensitive);
      for (const std::string& text : texts) {
        gleaner.writeText(text);
        TMatchPos pos;
        expectedNumber = 0;
        gleaner.findFirst(pos);
        const Keys got = testing::keysOf(gleaner.matches());
        const Keys want =
            testing::keysOf(testing::referenceMatches(items, gleaner.text(), caseSensitive));
        if ((got != want || !numbersInOrder) && ++failures <= 5)
          ADD_FAILURE() << "text \"" << text << "\", pattern \"" << pattern << "\", "
                        << (caseSensitive ? "case-sensitive" : "not case-sensitive");
        numbersInOrder = true;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace gleaner
