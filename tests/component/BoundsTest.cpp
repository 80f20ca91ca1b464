// Inputs at the edge of what the component takes: very long patterns and
// class bodies, huge counts, long texts, and the match limit with its
// out-of-memory twin. Each must finish quickly, without deep recursion, and
// a search that passes the limit must leave the previous search in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "gleaner/SystemMemory.h"
#include "gleaner/UGleaner.h"

namespace gleaner {
namespace {

const char kTooMany[] = "TGleaner.findFirst: too many matches";

std::string repeat(const std::string& piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

std::string kibiText() { return repeat("abcdefghijklmnop", 64); }  // 1 KiB

// ---------------------------------------------------------------------------
// Long patterns compile and search without recursion per item
// ---------------------------------------------------------------------------

TEST(BoundsTest, AMillionLiteralItemsCompileAndSearch) {
  TGleaner gleaner(nullptr);
  gleaner.writeText(kibiText());
  gleaner.writePattern(repeat("a", 1000000));
  TMatchPos pos;
  EXPECT_FALSE(gleaner.findFirst(pos));  // needs more bytes than the text has
  EXPECT_EQ(gleaner.compiledPattern().parts().size(), 1000000u);
  EXPECT_TRUE(gleaner.matches().empty());
  EXPECT_EQ(Matcher(repeat("a", 1000000)).findAll(kibiText()).size(), 0u);
}

TEST(BoundsTest, AHundredThousandStarItemsCompileAndSearch) {
  TGleaner gleaner(nullptr);
  const std::string text = kibiText();
  gleaner.writeText(text);
  gleaner.writePattern(repeat("*", 100000));
  TMatchPos pos;
  ASSERT_TRUE(gleaner.findFirst(pos));
  EXPECT_EQ(gleaner.compiledPattern().parts().size(), 100000u);
  // Every stretch of the text, once: 1024 + 1023 + ... + 1.
  EXPECT_EQ(gleaner.matches().size(), 1024u * 1025u / 2u);
  EXPECT_EQ(gleaner.matches().front(), (TMatchPos{1, 1}));
  EXPECT_EQ(gleaner.matches().back(), (TMatchPos{1024, 1}));
  EXPECT_EQ(pos, (TMatchPos{1, 1}));
}

TEST(BoundsTest, StarsBetweenLiteralsOverALongRun) {
  // Many variable items over one run: the literal search would try the
  // lengths of every star in combination.
  const std::string pattern = "a" + repeat("*[a]", 1000) + "b";
  const std::vector<Match> found = Matcher(pattern, true).findAll(repeat("a", 4096) + "b");
  ASSERT_EQ(found.size(), 4096u);
  EXPECT_EQ(found.front(), (Match{0, 4097}));
  EXPECT_EQ(found.back(), (Match{4095, 2}));
}

TCharSet setOf(std::initializer_list<std::uint8_t> members) {
  TCharSet set;
  for (const std::uint8_t m : members) set.add(m);
  return set;
}

TEST(BoundsTest, LongClassesCompileInLinearTime) {
  TCharSet commaToA;
  commaToA.addRange(',', 'a');
  struct Case {
    const char* name;
    std::string pattern;
    std::int32_t count;
    TCharSet chars;
  };
  const std::vector<Case> cases = {
      // 250,000 rewrites of each of the comma and hyphen forms in one body.
      {"triple commas", "*[" + repeat("a,,,", 250000) + "b]", 0, setOf({'a', ',', 'b'})},
      {"lone hyphens", "*[" + repeat("a,-,", 250000) + "b]", 0, setOf({'a', '-', 'b'})},
      {"comma as upper end", "*[" + repeat("a-,,", 250000) + "b]", 0, commaToA | setOf({'b'})},
      {"comma as lower end", "*[$7,b" + repeat(",,-a", 250000) + "]", 7,
       commaToA | setOf({'b'})},
      {"many codes", "?[" + repeat("#65,", 200000) + "#$42]", 1, setOf({'A', 'B'})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPattern compiled(nullptr);
    compiled.parse(c.pattern);
    ASSERT_EQ(compiled.parts().size(), 1u);
    EXPECT_EQ(compiled.parts()[0]->count, c.count);
    EXPECT_EQ(compiled.parts()[0]->chars, c.chars);
  }
  // A body of a million "]" up to the last one: one malformed element.
  TPattern compiled(nullptr);
  EXPECT_THROW(compiled.parse("*[" + repeat("]", 1000000) + "]"), EGleaner);
}

TEST(BoundsTest, AHundredThousandClassesCompile) {
  TPattern compiled(nullptr);
  compiled.parse(repeat("*[a-z]?[!,#0]", 50000));
  EXPECT_EQ(compiled.parts().size(), 100000u);
}

TEST(BoundsTest, HugeCountsNeedNoRoomThatIsNotThere) {
  const std::string text = repeat("a", 1 << 20);
  for (const char* pattern : {"*[$2147483647,a]", "?*[$2147483647]", "a*[$2147483646]a"}) {
    SCOPED_TRACE(pattern);
    EXPECT_TRUE(Matcher(pattern).findAll(text).empty());
  }
  // The exact fit still matches.
  EXPECT_EQ(Matcher("*[$1048576,a]").findAll(text), (std::vector<Match>{{0, 1 << 20}}));
}

TEST(BoundsTest, StartsThatCannotMatchAreSkippedOverALongText) {
  const std::string text = repeat("ab", 1 << 19) + "z";
  EXPECT_EQ(Matcher("z*").findAll(text), (std::vector<Match>{{1 << 20, 1}}));
}

// ---------------------------------------------------------------------------
// The match limit and running out of memory
// ---------------------------------------------------------------------------

// A component with a previous search to keep: "?" over "abcd", cursor on 2;1.
class LimitTest : public ::testing::Test {
 protected:
  void prepare(TGleaner& gleaner) {
    gleaner.writeText("abcd");
    gleaner.writePattern("?");
    ASSERT_TRUE(gleaner.findFirst(pos));
    ASSERT_TRUE(gleaner.findNext(pos));
  }

  void expectTooManyMatches(TGleaner& gleaner) {
    try {
      gleaner.findFirst(pos);
      ADD_FAILURE() << "no error";
    } catch (const EGleaner& e) {
      EXPECT_STREQ(e.what(), kTooMany);
    }
  }

  void expectPreviousSearchKept(TGleaner& gleaner) {
    EXPECT_EQ(gleaner.matches(), (TMatchList{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(gleaner.matchIndex(), 1);
    EXPECT_EQ(pos, (TMatchPos{2, 1}));
  }

  TMatchPos pos;
};

TEST_F(LimitTest, StarOverAMebibyteFailsAtTheLimit) {
  TGleaner gleaner(nullptr);
  prepare(gleaner);
  std::int32_t announced = 0;
  gleaner.OnFoundMatch = [&](std::int32_t n) { announced = n; };
  gleaner.writeMatchLimit(10000000);
  // Its full list would hold about 5.5e11 matches; the search stops at the
  // first match past the limit.
  gleaner.writeText(repeat("x", 1 << 20));
  gleaner.writePattern("*");
  expectTooManyMatches(gleaner);
  EXPECT_EQ(announced, 10000000);
  expectPreviousSearchKept(gleaner);
}

// The budget counts 8 bytes a match: "*" over "abcd" records ten matches,
// which fit in 80 bytes and not in 79.
TEST_F(LimitTest, AMemoryBudgetStopsTheListAsItGrows) {
  TGleaner gleaner(nullptr);
  EXPECT_EQ(gleaner.memoryLimit(), defaultMemoryLimit());
  gleaner.writeMemoryLimit(80);
  gleaner.writeText("abcd");
  gleaner.writePattern("*");
  ASSERT_TRUE(gleaner.findFirst(pos));
  EXPECT_EQ(gleaner.matches().size(), 10u);

  prepare(gleaner);
  std::int32_t announced = 0;
  gleaner.OnFoundMatch = [&](std::int32_t n) { announced = n; };
  gleaner.writeMemoryLimit(79);
  gleaner.writePattern("*");
  expectTooManyMatches(gleaner);
  EXPECT_EQ(announced, 9);
  expectPreviousSearchKept(gleaner);
}

}  // namespace
}  // namespace gleaner

// Running out of memory, on demand: while gFailNextAllocation is set, the next
// allocation through operator new throws std::bad_alloc (and clears the flag);
// while gAllocationsBeforeFailure is n >= 0, the n+1-th one does (and sets it
// to -1). Every other allocation of this test program goes to malloc as usual.
namespace {
bool gFailNextAllocation = false;
long gAllocationsBeforeFailure = -1;
// Out of line, so that the compiler does not pair free with operator new.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

// Every unaligned form is replaced, so that each allocation is freed by the
// same allocator that made it (the sanitizers check that).
void* operator new(std::size_t size) {
  if (gFailNextAllocation || gAllocationsBeforeFailure == 0) {
    gFailNextAllocation = false;
    gAllocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (gAllocationsBeforeFailure > 0) --gAllocationsBeforeFailure;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace gleaner {
namespace {

TEST_F(LimitTest, RunningOutOfMemoryIsTooManyMatches) {
  TGleaner gleaner(nullptr);
  prepare(gleaner);
  // From the second match on, the next allocation fails: the first one the
  // working list makes to grow. The handlers themselves allocate nothing.
  std::int32_t announced = 0;
  bool afterRan = false;
  gleaner.OnFoundMatch = [&](std::int32_t n) {
    announced = n;
    if (n >= 2) gFailNextAllocation = true;
  };
  gleaner.OnAfterFindFirst = [&](std::int32_t) { afterRan = true; };
  gleaner.writeText(std::string(100, 'x'));  // 5050 matches: the list must grow
  gleaner.writePattern("*");
  expectTooManyMatches(gleaner);
  EXPECT_FALSE(gFailNextAllocation);
  EXPECT_GE(announced, 2);
  EXPECT_FALSE(afterRan);
  expectPreviousSearchKept(gleaner);
  // Still prepared with the new pattern: navigation goes on over the old list.
  EXPECT_TRUE(gleaner.findNext(pos));
  EXPECT_EQ(pos, (TMatchPos{3, 1}));
}

// Memory running out while the pattern compiles: std::bad_alloc leaves
// findFirst before any event, with the list, the cursor and pos as they were,
// and the items compiled before the failure stay, as after a bad element.
// Each allocation of the compile fails in turn, until findFirst gets past it.
TEST_F(LimitTest, RunningOutOfMemoryWhileCompilingKeepsTheItemsBefore) {
  const std::string pattern = "AB?[x,y]c*[$2,d]";
  TPattern full(nullptr);
  full.parse(foldCase(pattern));
  std::size_t mostKept = 0;
  for (long n = 0;; ++n) {
    SCOPED_TRACE(n);
    TGleaner gleaner(nullptr);
    prepare(gleaner);
    bool event = false;
    gleaner.OnBeforeFindFirst = [&] { event = true; };
    gleaner.writePattern(pattern);
    gAllocationsBeforeFailure = n;
    try {
      gleaner.findFirst(pos);
    } catch (const std::bad_alloc&) {
      gAllocationsBeforeFailure = -1;
      EXPECT_FALSE(event);
      expectPreviousSearchKept(gleaner);
      const auto& kept = gleaner.compiledPattern().parts();
      ASSERT_LT(kept.size(), full.parts().size());
      for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i]->count, full.parts()[i]->count);
        EXPECT_EQ(kept[i]->chars, full.parts()[i]->chars);
      }
      mostKept = std::max(mostKept, kept.size());
      continue;
    } catch (const EGleaner&) {
      // Past the compile: the search's own shortage is "too many matches".
    }
    gAllocationsBeforeFailure = -1;
    ASSERT_TRUE(event);
    break;
  }
  EXPECT_EQ(mostKept, full.parts().size() - 1);
}

TEST_F(LimitTest, ASearchWithinTheLimitAfterAFailureSucceeds) {
  TGleaner gleaner(nullptr);
  prepare(gleaner);
  gleaner.writeMatchLimit(9);
  gleaner.writePattern("*");
  EXPECT_THROW(gleaner.findFirst(pos), EGleaner);  // 10 matches
  gleaner.writeMatchLimit(10);
  ASSERT_TRUE(gleaner.findFirst(pos));
  EXPECT_EQ(gleaner.matches().size(), 10u);
  EXPECT_EQ(gleaner.matchIndex(), 0);
  EXPECT_EQ(pos, (TMatchPos{1, 1}));
}

// ---------------------------------------------------------------------------
// Sessions that the fuzzer found to break the component's invariants
// ---------------------------------------------------------------------------

// A search that passes the limit restored the cursor it started from even
// when a handler had replaced the match list meanwhile, which left the cursor
// past the end of a list that was not empty. Each way a handler replaces or
// empties the list counts.
TEST_F(LimitTest, TooManyMatchesAfterAHandlerReplacedTheListKeepsTheCursorInIt) {
  struct Replacement {
    const char* name;
    std::function<void(TGleaner&)> act;
    TMatchList left;
  };
  const Replacement cases[] = {
      {"a findFirst with one match",
       [](TGleaner& g) {
         g.writePattern("aaaa");
         TMatchPos inner;
         g.findFirst(inner);  // "1;4"
       },
       {{1, 4}}},
      {"findClose", [](TGleaner& g) { g.findClose(); }, {}},
      {"a findFirst over an empty text",
       [](TGleaner& g) {
         g.writeText("");
         TMatchPos inner;
         g.findFirst(inner);
       },
       {}},
  };
  for (const Replacement& c : cases) {
    SCOPED_TRACE(c.name);
    TGleaner gleaner(nullptr);
    gleaner.writeText("aaaa");
    gleaner.writePattern("a");
    ASSERT_TRUE(gleaner.findFirst(pos));
    ASSERT_TRUE(gleaner.findLast(pos));  // cursor 3 of 4
    gleaner.writeMatchLimit(2);
    bool replaced = false;
    gleaner.OnFoundMatch = [&](std::int32_t) {
      if (replaced) return;
      replaced = true;
      c.act(gleaner);
    };
    EXPECT_THROW(gleaner.findFirst(pos), EGleaner);
    ASSERT_EQ(gleaner.matches(), c.left);
    EXPECT_EQ(gleaner.matchIndex(), 0);
  }
}

}  // namespace
}  // namespace gleaner
