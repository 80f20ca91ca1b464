// Matches kept within lines: every engine and every Matcher search against the
// reference run over each line on its own, the line ending (LF, or CR LF)
// left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compile/ElementCompiler.h"
#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#include "EngineMatches.h"
#include "ReferenceEngine.h"
#include "SeededRandom.h"
#include "gleaner/UGleaner.h"

namespace gleaner {
namespace {

using detail::EngineKind;
using detail::PatternItem;

// The reference over each line; positions in the whole text, in search order.
std::vector<TMatchPos> perLine(const std::vector<PatternItem>& items, std::string_view text, CaseMode mode) {
  std::vector<TMatchPos> all;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t lf = text.find('\n', begin);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    if (lf != std::string_view::npos && end > begin && text[end - 1] == '\r') --end;
    for (TMatchPos m : testing::referenceMatches(items, text.substr(begin, end - begin), mode)) {
      m.position += static_cast<std::int32_t>(begin);
      all.push_back(m);
    }
    if (lf == std::string_view::npos) break;
    begin = lf + 1;
  }
  std::sort(all.begin(), all.end(), [](const TMatchPos& a, const TMatchPos& b) {
    return a.position != b.position ? a.position < b.position : a.length < b.length;
  });
  return all;
}

std::string show(const std::vector<TMatchPos>& matches) {
  std::string out;
  for (const TMatchPos& m : matches) out += std::to_string(m.position) + ";" + std::to_string(m.length) + " ";
  return out;
}

std::vector<TMatchPos> asPositions(const std::vector<Match>& matches) {
  std::vector<TMatchPos> out;
  for (const Match& m : matches)
    out.push_back({static_cast<std::int32_t>(m.offset + 1), static_cast<std::int32_t>(m.length)});
  return out;
}

bool same(const std::vector<TMatchPos>& a, const std::vector<TMatchPos>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const TMatchPos& x, const TMatchPos& y) {
           return x.position == y.position && x.length == y.length;
         });
}

Matcher linesMatcher(std::string_view pattern, CaseMode mode = CaseMode::exact, unsigned threads = 1) {
  MatchOptions options;
  options.caseMode = mode;
  options.withinLines = true;
  options.threads = threads;
  return Matcher(pattern, options);
}

struct Row {
  const char* pattern;
  std::string text;
  std::vector<Match> expected;
};

TEST(WithinLinesTest, LineEndingsBoundEveryMatch) {
  const Row rows[] = {
      {"*", "a\nb", {{0, 1}, {2, 1}}},
      {"*", "a\r\n", {{0, 1}}},                    // the CR of CR LF ends the line
      {"?", "\r\r\n", {{0, 1}}},                   // a CR that another CR follows is a byte
      {"*", "a\r", {{0, 1}, {0, 2}, {1, 1}}},      // a CR at the end of the text too
      {"*", "\r\n\r\n", {}},
      {"?*", "ab\r\ncd", {{0, 1}, {0, 2}, {1, 1}, {4, 1}, {4, 2}, {5, 1}}},
      {"a*b", "a\nb ab", {{4, 2}}},
      {"a*[!,x]b", "a\nb", {}},                    // a negated class holds no LF either
      {"a?[#10,#13]", "a\r\na\rb", {{3, 2}}},
      {"a?[#10]", "a\na\n", {}},
      {"\r?", "\r\n\rx", {{2, 2}}},
      {"*[$2]", "ab\ncd\r\n", {{0, 2}, {3, 2}}},
  };
  for (const Row& row : rows) {
    std::vector<Match> visited;
    const Matcher matcher = linesMatcher(row.pattern);
    matcher.forEach(row.text, [&](const Match& m) { visited.push_back(m); });
    EXPECT_EQ(matcher.findAll(row.text), row.expected) << row.pattern;
    EXPECT_EQ(visited, row.expected) << row.pattern;
    EXPECT_EQ(matcher.count(row.text), row.expected.size()) << row.pattern;
  }
}

TEST(WithinLinesTest, WithoutTheOptionMatchesCrossLines) {
  EXPECT_EQ(Matcher("a*b", true).count("a\r\nb"), 1u);
  EXPECT_FALSE(Matcher("a").options().withinLines);
}

// Small patterns over texts of a, b, CR and LF: every engine and the Matcher's
// searches agree with the reference run line by line.
TEST(WithinLinesTest, GeneratedCasesAgreeWithTheReferencePerLine) {
  const char* tokens[] = {"a", "b", "?", "*", "?[#13]", "*[a,#13]", "?[!,a]", "*[!,b]", "*[$2]", "\r", "?[#10]"};
  const char alphabet[] = {'a', 'b', '\r', '\n'};
  testing::SeededRandom random(20261230);
  int failures = 0;
  for (int c = 0; c < 3000 && failures < 5; ++c) {
    std::string pattern;
    for (std::size_t n = 1 + random.below(4); n-- > 0;) pattern += tokens[random.below(std::size(tokens))];
    std::string text(random.below(20), 'a');
    for (char& ch : text) ch = alphabet[random.below(std::size(alphabet))];
    const auto mode = random.below(2) ? CaseMode::exact : CaseMode::latin1;
    const std::vector<PatternItem> items = detail::compilePattern(pattern);
    const auto expected = perLine(items, text, mode);
    const auto describe = [&] {
      std::string shown;
      for (const char ch : text) shown += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
      return "pattern '" + pattern + "', text \"" + shown + "\"\n  per line: " + show(expected);
    };
    for (const EngineKind kind : {EngineKind::automatic, EngineKind::live, EngineKind::span}) {
      bool wellFormed = true;
      const auto found = testing::engineMatches(
          *detail::makeEngine(detail::makePlan(items, mode, true), kind), text, wellFormed);
      if (!same(found, expected) || !wellFormed) {
        ADD_FAILURE() << describe() << "\n  engine:   " << show(found);
        ++failures;
      }
    }
    const Matcher matcher = linesMatcher(pattern, mode);
    const auto listed = asPositions(matcher.findAll(text));
    if (!same(listed, expected) || matcher.count(text) != expected.size()) {
      ADD_FAILURE() << describe() << "\n  findAll:  " << show(listed);
      ++failures;
    }
  }
}

// Many lines on several threads: the CR LF rule holds where a search is split.
TEST(WithinLinesTest, SplitSearchesKeepTheRule) {
  std::string text;
  for (int line = 0; line < 160000; ++line) text += line % 2 ? "ab\r\n" : "a\rb\n";
  const Matcher matcher = linesMatcher("a*", CaseMode::exact, 4);
  // "ab\r\n": a, ab; "a\rb\n": a, a\r, a\rb.
  EXPECT_EQ(matcher.count(text), 80000u * 2 + 80000u * 3);
  EXPECT_EQ(matcher.findAll(text).size(), 400000u);
  std::size_t visited = 0;
  matcher.forEach(text, [&](const Match& m) {
    ++visited;
    return text[m.offset + m.length - 1] != '\n';
  });
  EXPECT_EQ(visited, 400000u);
}

}  // namespace
}  // namespace gleaner
