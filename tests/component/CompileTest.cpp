// Literals, "?", "*" and the hand-over to classes; how parse fills parts().
#include <gtest/gtest.h>

#include "ItemDump.h"

namespace gleaner {
namespace {

using testing::CompileCase;
using testing::CompileItemsTest;
using testing::compileDump;
using testing::kAll;
using Lines = std::vector<std::string>;

}  // namespace

namespace testing {
TEST_P(CompileItemsTest, CompilesTo) {
  EXPECT_EQ(compileDump(GetParam().pattern), GetParam().items) << GetParam().pattern;
}
}  // namespace testing

namespace {

INSTANTIATE_TEST_SUITE_P(
    Elements, CompileItemsTest,
    ::testing::Values(
        CompileCase{"", {}},
        CompileCase{"abc", {"1:[#97]", "1:[#98]", "1:[#99]"}},
        CompileCase{"a?c", {"1:[#97]", "1:" + kAll, "1:[#99]"}},
        CompileCase{"a*c", {"1:[#97]", "0:" + kAll, "1:[#99]"}},
        CompileCase{"?*", {"1:" + kAll, "0:" + kAll}},
        CompileCase{"**", {"0:" + kAll, "0:" + kAll}},
        CompileCase{"x[y", {"1:[#120]", "1:[#91]", "1:[#121]"}},
        CompileCase{"a]", {"1:[#97]", "1:[#93]"}},
        CompileCase{"?[*]", {"1:[#42]"}},
        CompileCase{"?[?]", {"1:[#63]"}},
        CompileCase{"*[]", {"0:" + kAll}},
        CompileCase{"a*[x,y]b", {"1:[#97]", "0:[#120..#121]", "1:[#98]"}},
        CompileCase{"a*", {"1:[#97]", "0:" + kAll}},
        CompileCase{"a?", {"1:[#97]", "1:" + kAll}},
        CompileCase{"!$#,- ", {"1:[#33]", "1:[#36]", "1:[#35]", "1:[#44]", "1:[#45]", "1:[#32]"}},
        CompileCase{std::string("\t\r\n\x80\xFF\0", 6),
                    {"1:[#9]", "1:[#13]", "1:[#10]", "1:[#128]", "1:[#255]", "1:[#0]"}}));

TEST(CompileTest, UnclosedClassKeepsTheItemsBeforeIt) {
  TPattern pattern(nullptr);
  try {
    pattern.parse("ab*[");
    FAIL() << "no error";
  } catch (const EGleaner& e) {
    EXPECT_STREQ(e.what(), "TPatternPart.create: invalid pattern");
  }
  EXPECT_EQ(testing::itemDump(pattern), (Lines{"1:[#97]", "1:[#98]"}));
  // The failed item is not in parts() and is already freed.
  EXPECT_EQ(pattern.componentCount(), 2);
}

TEST(CompileTest, SecondParseFreesTheItemsOfTheFirst) {
  TPattern pattern(nullptr);
  pattern.parse("abc");
  pattern.parse("x");
  EXPECT_EQ(testing::itemDump(pattern), (Lines{"1:[#120]"}));
  EXPECT_EQ(pattern.componentCount(), 1);
  pattern.clear();
  EXPECT_TRUE(pattern.parts().empty());
  EXPECT_EQ(pattern.componentCount(), 0);
}

TEST(CompileTest, CreateOutsideTheTextIsRefused) {
  struct OutsideCase {
    std::string text;
    std::int32_t position;
  };
  for (const OutsideCase& c : {OutsideCase{"", 1}, OutsideCase{"ab", 0}, OutsideCase{"ab", 3},
                               OutsideCase{"ab", -1}}) {
    TPatternPart part(nullptr);
    std::int32_t position = c.position;
    try {
      part.create(c.text, position);
      ADD_FAILURE() << "no error for '" << c.text << "' at " << c.position;
    } catch (const EGleaner& e) {
      EXPECT_STREQ(e.what(), "TPatternPart.create: invalid pattern or empty");
    }
  }
}

TEST(CompileTest, AddPartAdvancesPastTheElement) {
  TPattern pattern(nullptr);
  std::int32_t position = 2;
  pattern.addPart("a*[x,y]b", position);
  EXPECT_EQ(position, 8);
  pattern.addPart("a*[x,y]b", position);
  EXPECT_EQ(position, 9);
  position = 1;
  pattern.addPart("*[]x", position);
  EXPECT_EQ(position, 4);
  position = 1;
  pattern.addPart("?", position);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(pattern.parts().size(), 4u);
}

TEST(CompileTest, ParseNeverFolds) {
  EXPECT_EQ(compileDump("Ab"), (Lines{"1:[#65]", "1:[#98]"}));
  EXPECT_EQ(compileDump("Ab", false), (Lines{"1:[#97]", "1:[#98]"}));
}

TEST(CompileTest, FailureAtTheThirdElementKeepsTwoItems) {
  TPattern pattern(nullptr);
  EXPECT_THROW(pattern.parse("xy*[ab]z"), EGleaner);
  EXPECT_EQ(testing::itemDump(pattern), (Lines{"1:[#120]", "1:[#121]"}));
}

}  // namespace
}  // namespace gleaner
