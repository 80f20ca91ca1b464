// Matcher and the one-off findAll: the same matches, in the same order, and the
// same errors as TGleaner (its 1.x constructor form); the visitor form; one
// Matcher shared by threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GleanerEvents.h"
#include "gleaner/UGleaner.h"

namespace gleaner {
namespace {

using testing::Keys;

// A Matcher's matches as the component's keys: 1-based "position;length".
Keys keysOf(const std::vector<Match>& matches) {
  Keys keys;
  for (const Match& m : matches) keys.push_back(std::to_string(m.offset + 1) + ";" + std::to_string(m.length));
  return keys;
}

// The match list that TGleaner's findFirst leaves, as keys.
Keys componentKeys(const std::string& text, const std::string& pattern, bool caseSensitive) {
  TGleaner gleaner(nullptr);
  gleaner.writeCaseSensitive(caseSensitive);
  gleaner.writeText(text);
  gleaner.writePattern(pattern);
  TMatchPos pos;
  gleaner.findFirst(pos);
  return testing::keysOf(gleaner.matches());
}

const std::string kPage =
    "<html>\r\n<head>\r\n<meta charset=\"latin1\">\r\n<META name=\"a\">\r\n"
    "<meta\r\nname=\"b\" content=\"c\">\r\n</head>\r\n</html>\r\n";
const std::string kMetaPattern = "<*[ ,#13,#10]meta*[!,>]>";

struct SearchCase {
  std::string pattern;
  std::string text;
};

// Overlapping and shared-start matches, classes, counts, capitals (ISO 8859-1
// ones too), an empty pattern and an empty text.
const SearchCase kSearchCases[] = {
    {"**", "ab"},
    {"a*c", "abcAbCabc"},
    {"?[A-C]x", "AxbxCxdx"},
    {"*[$2,0-9]", "12a345"},
    {"b*[!,a]", "bbaBb"},
    {"\xC4?", "\xE4x\xC4y"},
    {kMetaPattern, kPage},
    {"", "abc"},
    {"a", ""},
};

TEST(MatcherTest, GivesTheComponentsMatchesInBothModes) {
  for (const SearchCase& c : kSearchCases) {
    for (const bool caseSensitive : {false, true}) {
      SCOPED_TRACE("pattern \"" + c.pattern + "\", text \"" + c.text + "\", " +
                   (caseSensitive ? "case-sensitive" : "not case-sensitive"));
      const Keys expected = componentKeys(c.text, c.pattern, caseSensitive);
      const Matcher matcher(c.pattern, caseSensitive);
      EXPECT_EQ(keysOf(matcher.findAll(c.text)), expected);
      EXPECT_EQ(keysOf(findAll(c.text, c.pattern, caseSensitive)), expected);
      // A compiled Matcher keeps no state from one search to the next.
      EXPECT_EQ(keysOf(matcher.findAll(c.text)), expected);
    }
  }
}

TEST(MatcherTest, FindsTheMetaTags) {
  EXPECT_EQ(keysOf(findAll(kPage, kMetaPattern)), (Keys{"17;23", "42;15", "59;28"}));
  EXPECT_EQ(keysOf(findAll(kPage, kMetaPattern, true)), (Keys{"17;23", "59;28"}));
}

TEST(MatcherTest, KeepsItsPatternModeAndReport) {
  const Matcher matcher("A?c", false);
  EXPECT_EQ(matcher.pattern(), "A?c");
  EXPECT_FALSE(matcher.caseSensitive());
  EXPECT_EQ(matcher.itemCount(), 3u);
  TPattern folded(nullptr);
  folded.parse("a?c");
  EXPECT_EQ(matcher.definition(), folded.definition());

  const Matcher exact("A?c", true);
  EXPECT_TRUE(exact.caseSensitive());
  TPattern unfolded(nullptr);
  unfolded.parse("A?c");
  EXPECT_EQ(exact.definition(), unfolded.definition());
  EXPECT_EQ(Matcher("").itemCount(), 0u);
}

// The message TGleaner's findFirst throws for `pattern`, or "" when it compiles.
std::string componentError(const std::string& pattern) {
  TGleaner gleaner(nullptr);
  gleaner.writeText("abc");
  gleaner.writePattern(pattern);
  TMatchPos pos;
  try {
    gleaner.findFirst(pos);
  } catch (const EGleaner& error) {
    return error.what();
  }
  return "";
}

TEST(MatcherTest, RefusesBadPatternsWithTheComponentsMessages) {
  const std::string invalid = "TPatternPart.create: invalid pattern";
  const struct {
    std::string pattern;
    std::string message;
  } cases[] = {
      {"*[a", invalid},      {"ab?[", invalid},   {"*[$-2,a]", invalid},
      {"*[a,b-]", invalid},  {"x*[#zz]", invalid}, {"*[#300000000000]", invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("pattern \"" + c.pattern + "\"");
    EXPECT_EQ(componentError(c.pattern), c.message);
    for (const bool caseSensitive : {false, true}) {
      try {
        Matcher matcher(c.pattern, caseSensitive);
        ADD_FAILURE() << "compiled";
      } catch (const EGleaner& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
      }
      EXPECT_THROW(findAll("abc", c.pattern, caseSensitive), EGleaner);
    }
  }
}

TEST(MatcherTest, VisitorWithoutResultSeesEveryMatchInOrder) {
  const Matcher matcher(kMetaPattern);
  std::vector<Match> seen;
  matcher.forEach(kPage, [&seen](const Match& match) { seen.push_back(match); });
  EXPECT_EQ(seen, matcher.findAll(kPage));

  // A visitor that takes its match by value, and a mutable one, work alike.
  std::size_t total = 0;
  matcher.forEach(kPage, [&total](Match match) { total += match.length; });
  EXPECT_EQ(total, 23u + 15u + 28u);
  std::int32_t calls = 0;
  auto counter = [n = 0, &calls](const Match&) mutable { calls = ++n; };
  matcher.forEach(kPage, counter);
  EXPECT_EQ(calls, 3);
}

TEST(MatcherTest, VisitorReturningFalseStopsTheSearch) {
  const Matcher matcher("**");
  const std::string text = "abcd";  // ten matches
  for (const std::size_t stopAt : {1u, 4u, 10u}) {
    SCOPED_TRACE("stop at " + std::to_string(stopAt));
    std::vector<Match> seen;
    matcher.forEach(text, [&](const Match& match) {
      seen.push_back(match);
      return seen.size() < stopAt;
    });
    std::vector<Match> all = matcher.findAll(text);
    all.resize(stopAt);
    EXPECT_EQ(seen, all);
  }
  std::int32_t calls = 0;
  matcher.forEach(text, [&calls](const Match&) { return ++calls < 100; });
  EXPECT_EQ(calls, 10);
}

TEST(MatcherTest, VisitorExceptionsPassThrough) {
  const Matcher matcher("a");
  std::int32_t calls = 0;
  EXPECT_THROW(matcher.forEach("aaa",
                               [&calls](const Match&) {
                                 ++calls;
                                 throw std::runtime_error("stop");
                               }),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
  // The Matcher is unharmed.
  EXPECT_EQ(keysOf(matcher.findAll("aaa")), (Keys{"1;1", "2;1", "3;1"}));
}

TEST(MatcherTest, OneMatcherServesSeveralThreadsAtOnce) {
  const Matcher matcher("<*[ ,#13,#10]meta*[!,>]>");
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  // Each thread has its own text, so that a search leaking state into another
  // thread's search would show as a wrong list.
  std::vector<std::string> texts;
  std::vector<Keys> expected;
  for (int t = 0; t < kThreads; ++t) {
    std::string text;
    for (int copy = 0; copy <= t; ++copy) text += std::string(static_cast<std::size_t>(t), 'x') + kPage;
    texts.push_back(text);
    expected.push_back(keysOf(matcher.findAll(text)));
  }
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (keysOf(matcher.findAll(texts[t])) != expected[t]) ++failures[t];
        std::size_t visited = 0;
        matcher.forEach(texts[t], [&](const Match&) { ++visited; });
        if (visited != expected[t].size()) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(expected[t].size(), 3u * static_cast<std::size_t>(t + 1));
  }
}

}  // namespace
}  // namespace gleaner
