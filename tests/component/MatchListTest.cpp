// The block list behind TGleaner::matches(): entries across block ends,
// iteration, copies and moves.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace gleaner
