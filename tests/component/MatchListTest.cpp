// The block list behind TGleaner::matches(): entries across block ends,
// iteration, copies and moves.
#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <vector>

#include "gleaner/TMatchList.h"

namespace gleaner {
namespace {

TEST(MatchListTest, KeepsEveryEntryAcrossBlockEnds) {
  TMatchList list;
  std::vector<TMatchPos> expected;
  for (std::int32_t i = 1; i <= 10000; ++i) {  // a little over two blocks
    list.push_back({i, i % 7 + 1});
    expected.push_back({i, i % 7 + 1});
  }
  ASSERT_EQ(list.size(), expected.size());
  EXPECT_TRUE(std::equal(list.begin(), list.end(), expected.begin(), expected.end()));
  EXPECT_EQ(list[4095], (TMatchPos{4096, 4096 % 7 + 1}));
  EXPECT_EQ(list[4096], (TMatchPos{4097, 4097 % 7 + 1}));
  EXPECT_EQ(list.front(), (TMatchPos{1, 2}));
  EXPECT_EQ(list.back(), (TMatchPos{10000, 10000 % 7 + 1}));
  EXPECT_EQ(list.end() - list.begin(), 10000);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [](const TMatchPos& a, const TMatchPos& b) { return a.position < b.position; }));
}

TEST(MatchListTest, CopiesMovesSwapsAndClears) {
  TMatchList a{{1, 1}, {2, 3}};
  TMatchList b = a;
  EXPECT_EQ(a, b);
  b.push_back({5, 1});
  EXPECT_FALSE(a == b);

  TMatchList moved = std::move(b);
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_TRUE(b.empty());  // a moved-from list is empty and usable
  b.push_back({9, 9});
  EXPECT_EQ(b, (TMatchList{{9, 9}}));

  moved.swap(a);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(moved.size(), 2u);
  a.clear();
  EXPECT_TRUE(a.empty());
  a.push_back({4, 4});
  EXPECT_EQ(a, (TMatchList{{4, 4}}));
}

TEST(MatchListTest, AListGrowsIntoTheBlocksOfTheListItReplaced) {
  TMatchList old;
  for (std::int32_t i = 0; i < 5000; ++i) old.push_back({i + 1, 1});  // two blocks
  const TMatchPos* firstBlock = &old[0];
  const TMatchPos* secondBlock = &old[4096];

  TMatchList next{{7, 7}};  // what it holds stays
  next.reuseBlocksOf(old);
  EXPECT_TRUE(old.empty());
  EXPECT_EQ(next, (TMatchList{{7, 7}}));
  for (std::int32_t i = 0; i < 9000; ++i) next.push_back({i + 1, 2});
  // Its own first block, then the two spares (last kept first), then new memory.
  const std::set<const TMatchPos*> reused{&next[4096], &next[8192]};
  EXPECT_EQ(reused, (std::set<const TMatchPos*>{firstBlock, secondBlock}));
  EXPECT_EQ(next[8192], (TMatchPos{8192, 2}));
  EXPECT_EQ(next.size(), 9001u);

  old.push_back({1, 1});  // the emptied list still works, with fresh memory
  EXPECT_EQ(old, (TMatchList{{1, 1}}));
}

}  // namespace
}  // namespace gleaner
