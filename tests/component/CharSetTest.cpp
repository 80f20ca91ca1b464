/*
 * Checks the 256-bit byte set and the case folding of bytes at their edges: the first and last
 * byte value, both ends of a range, and the neighbours of each run of capitals.
 */
#include <gtest/gtest.h>

#include "gleaner/TCharSet.h"

namespace gleaner {
namespace {

TEST(CharSetTest, OperationsOnTheThirtyTwoByteSet) {
  static_assert(sizeof(TCharSet) == 32);
  TCharSet set;
  EXPECT_TRUE(set.empty());
  set.add(0);
  set.add(255);
  // Both ends are included: 60, 61 and 62 join 0 and 255, which makes five members.
  set.addRange(60, 62);
  EXPECT_EQ(set.size(), 5);
  EXPECT_TRUE(set.contains(0) && set.contains(61) && set.contains(255));
  EXPECT_FALSE(set.contains(59) || set.contains(63));
  // Byte value n is bit n mod 8 of byte n div 8.
  EXPECT_EQ(set.bytes()[7], 0b01110000);
  EXPECT_EQ(set.bytes()[31], 0b10000000);

  const TCharSet rest = set.complement();
  EXPECT_EQ(rest.size(), 251);
  EXPECT_EQ(rest | set, TCharSet::full());
  EXPECT_TRUE(TCharSet::full().complement().empty());

  TCharSet reversed;
  reversed.addRange(10, 5);
  EXPECT_TRUE(reversed.empty());
}

TEST(FoldCaseTest, RaisesExactlyTheLatinOneCapitals) {
  for (int b = 0; b < 256; ++b) {
    // The gap at 215 is the multiplication sign, which has no lower case; 223, the sharp s, is
    // already lower case.
    const bool capital = (b >= 65 && b <= 90) || (b >= 192 && b <= 214) || (b >= 216 && b <= 222);
    EXPECT_EQ(foldByte(static_cast<std::uint8_t>(b)), capital ? b + 32 : b) << "byte " << b;
  }
}

TEST(FoldCaseTest, FoldsACopyOfTheWholeString) {
  const std::string text("AZaz\xC0\xD6\xD7\xD8\xDE\xDF\x8A\x8C\x8E\x9F@[", 16);
  const std::string expected("azaz\xE0\xF6\xD7\xF8\xFE\xDF\x8A\x8C\x8E\x9F@[", 16);
  EXPECT_EQ(foldCase(text), expected);
  EXPECT_EQ(text[0], 'A');
  // The explicit length keeps the NUL inside the string; without it the literal would end after
  // "a".
  EXPECT_EQ(foldCase(std::string("a\0B", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace gleaner
