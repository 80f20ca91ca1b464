// The earliest open start of a text read so far: exact where the steps are
// plain bytes, and never later than a start that still has a match to come.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/OpenStarts.h"

namespace gleaner {
namespace {

struct Case {
  const char* pattern;
  std::string text;
  std::size_t start;
  bool forGood;
};

TEST(OpenStartsTest, EarliestStartOfAPrefix) {
  const std::vector<Case> cases = {
      {"error*timeout", "xx error yy", 3, true},       // past "error", "*" takes everything
      {"error*timeout", "xx err", 3, false},           // "err" may still become "error"
      {"error*timeout", "xx erx", 6, false},           // none
      {"error*timeout", "", 0, false},                 // nothing read
      {"ab?c", "xxab", 2, false},                      // "?" and "c" still to come
      {"ab?c", "abzc", 4, false},                      // a whole match that cannot grow is closed
      {"ab?c", "abzcab", 4, false},                    // the next start
      {"a*[b]c", "abbb", 0, false},                    // "*[b]" may take more
      {"a*[b]c", "abbx", 4, false},                    // the x closed it
      {"a*[b]c", "abbcab", 4, false},                  // closed by its c: a later start is open
      {"a*[b]c", "abbcaz", 6, false},                  // "a*[b]" ends at no z
      {"*x", "abc", 0, true},                          // every start
      {"??", "abcd", 3, false},                        // the last byte alone
      {"a*[!,#10]b*c", "a-b\nab", 0, true},            // past the b, "*" takes the line feed too
      {"a*[!,#10]b*c", "a-x\nab", 4, true},            // the line feed closed the first start
      {"a*[!,#10]b*c", "a-x\nay", 4, false},
  };
  for (const Case& c : cases) {
    const Matcher matcher(c.pattern, {.caseMode = CaseMode::exact});
    const detail::OpenStarts open(matcher);
    const auto earliest = open.earliest(c.text);
    EXPECT_EQ(earliest.start, c.start) << c.pattern << " over '" << c.text << "'";
    EXPECT_EQ(earliest.forGood, c.forGood) << c.pattern << " over '" << c.text << "'";
  }
}

// error*timeout is looked at in blocks of 64 KiB from the front: a head
// across a block's edge, a block that ends in what would begin one.
TEST(OpenStartsTest, LongTextsAcrossBlocks) {
  const Matcher matcher("error*timeout", {.caseMode = CaseMode::exact});
  const detail::OpenStarts open(matcher);
  const auto placed = [](std::vector<std::pair<std::size_t, std::string>> words) {
    std::string text(200000, 'x');
    for (const auto& [at, word] : words) text.replace(at, word.size(), word);
    return text;
  };
  struct Long {
    std::string text;
    std::size_t start;
    bool forGood;
  };
  const std::size_t edge = std::size_t{64} << 10;
  const std::vector<Long> cases = {
      {placed({{edge - 2, "error"}}), edge - 2, true},
      {placed({{edge - 2, "erx"}, {150000, "error"}}), 150000, true},
      {placed({{edge + 1, "errox"}, {199997, "err"}}), 199997, false},
      {placed({{edge + 3, "erx"}}), 200000, false},  // "er" ends the first block's bytes
      {placed({}), 200000, false},
  };
  for (const Long& c : cases) {
    const auto earliest = open.earliest(c.text);
    EXPECT_EQ(earliest.start, c.start);
    EXPECT_EQ(earliest.forGood, c.forGood);
  }
}

TEST(OpenStartsTest, SetTakesTheEarliestOfItsPatterns) {
  const MatcherSet set({"zz?", "b*[b]c", "ab"}, {.caseMode = CaseMode::exact});
  const detail::OpenStarts open(set);
  EXPECT_EQ(open.earliest("zabbb").start, 2u);  // b*[b]c from 2
  EXPECT_EQ(open.earliest("bbzz").start, 2u);   // zz? from 2: z closed b*[b]c
  // Open for good where one pattern keeps the start open for good.
  const MatcherSet both({"ab?", "a*"}, {.caseMode = CaseMode::exact});
  EXPECT_TRUE(detail::OpenStarts(both).earliest("xab").forGood);
  EXPECT_FALSE(detail::OpenStarts(MatcherSet({"ab?", "a?*"})).earliest("xa").forGood);
  EXPECT_EQ(open.earliest("abbbcz").start, 5u);
}

// No match of the whole text starts before the earliest open start of a
// prefix and ends past that prefix: what a reader of a stream relies on.
TEST(OpenStartsTest, NoStartBeforeItHasAMatchPastThePrefix) {
  const std::vector<const char*> patterns = {"a*b",  "ab?a",    "a*[a]b", "?a*[!,b]b", "*[$2]ab",
                                             "a*a*b", "ba?[a,b]", "A*b",    "a?*b?",
                                             "b*[$3]a*[a]c", "c?[a,b]?b*[!,c]a"};
  std::mt19937 random(7);
  for (const char* pattern : patterns) {
    for (const CaseMode mode : {CaseMode::exact, CaseMode::ascii}) {
      const Matcher matcher(pattern, {.caseMode = mode});
      const detail::OpenStarts open(matcher);
      for (int round = 0; round < 30; ++round) {
        std::string text(1 + random() % 24, 'a');
        for (char& c : text) c = "abc"[random() % 3];
        const std::vector<Match> all = matcher.findAll(text);
        for (std::size_t n = 0; n <= text.size(); ++n) {
          const std::size_t earliest = open.earliest(std::string_view(text).substr(0, n)).start;
          for (const Match& m : all)
            if (m.offset < earliest) {
              ASSERT_LE(m.offset + m.length, n) << pattern << " over '" << text << "', prefix " << n;
            }
        }
      }
    }
  }
}

}  // namespace
}  // namespace gleaner
