// Bracketed classes: the body, the count and negation prefixes, the comma and
// hyphen forms, codes and ranges, and every way a class is refused.
#include <gtest/gtest.h>

#include "ItemDump.h"

namespace gleaner {
namespace {

using testing::compileDump;
using testing::compileError;
using testing::CompileItemsTest;
using testing::kAll;
using ClassCase = testing::CompileCase;
using Lines = std::vector<std::string>;

const std::string kInvalid = "TPatternPart.create: invalid pattern";

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, CompileItemsTest,
    ::testing::Values(
        ClassCase{"<*[ ,#13,#10]meta*[!,>]>",
                  {"1:[#60]", "0:[#10,#13,#32]", "1:[#109]", "1:[#101]", "1:[#116]", "1:[#97]",
                   "0:[#0..#61,#63..#255]", "1:[#62]"}},
        ClassCase{"*[a-z]", {"0:[#97..#122]"}}, ClassCase{"*[z-a]", {"0:[#97..#122]"}},
        ClassCase{"?[a-c,x-z]", {"1:[#97..#99,#120..#122]"}},
        ClassCase{"*[#48-#57]", {"0:[#48..#57]"}},
        ClassCase{"*[#65]", {"0:[#65]"}}, ClassCase{"*[#321]", {"0:[#65]"}},
        ClassCase{"*[#$41]", {"0:[#65]"}}, ClassCase{"*[# 65]", {"0:[#65]"}},
        ClassCase{"*[#+65]", {"0:[#65]"}}, ClassCase{"*[#256]", {"0:[#0]"}},
        ClassCase{"*[#$FFFFFFFF]", {"0:[#255]"}},
        ClassCase{"*[#-1]", {"0:[#35..#49]"}},
        ClassCase{"*[#]", {"0:[#35]"}},
        ClassCase{"*[a-#-5]", {"0:[#97..#251]"}},
        ClassCase{"*[$3,a-z]", {"3:[#97..#122]"}},
        ClassCase{"*[$3]", {"3:" + kAll}}, ClassCase{"*[$3,]", {"3:" + kAll}},
        ClassCase{"*[$$10,a]", {"16:[#97]"}},
        ClassCase{"*[$0,a]", {"0:[#97]"}},
        ClassCase{"*[$,a]", {"0:[#36,#97]"}},
        ClassCase{"*[$]", {"0:[#36]"}}, ClassCase{"?[$]", {"1:[#36]"}},
        ClassCase{"*[!,a]", {"0:[#0..#96,#98..#255]"}},
        ClassCase{"*[$3,!,a]", {"3:[#0..#96,#98..#255]"}},
        ClassCase{"?[!,a-z,#0]", {"1:[#1..#96,#123..#255]"}},
        ClassCase{"*[!]", {"0:[#33]"}},
        ClassCase{"*[#33,a]", {"0:[#33,#97]"}}, ClassCase{"*[a,!]", {"0:[#33,#97]"}},
        ClassCase{"*[a,,,b]", {"0:[#44,#97..#98]"}},
        ClassCase{"*[,,a]", {"0:[#44,#97]"}}, ClassCase{"*[a,,]", {"0:[#44,#97]"}},
        ClassCase{"*[,]", {"0:[#44]"}}, ClassCase{"?[,]", {"1:[#44]"}},
        ClassCase{"*[$2,,]", {"2:[#44]"}},
        ClassCase{"*[a,-,b]", {"0:[#45,#97..#98]"}}, ClassCase{"*[a,-]", {"0:[#45,#97]"}},
        ClassCase{"*[-]", {"0:[#45]"}}, ClassCase{"*[#45,a]", {"0:[#45,#97]"}},
        ClassCase{"*[,-z]", {"0:[#44..#122]"}},
        ClassCase{"*[~,,-z]", {"0:[#44..#122,#126]"}},
        ClassCase{"*[ -,]", {"0:[#32..#44]"}},
        ClassCase{"*[a-,,~]", {"0:[#44..#97,#126]"}},
        ClassCase{"*[]", {"0:" + kAll}}, ClassCase{"?[]", {"1:" + kAll}},
        ClassCase{"*[]]", {"0:[#93]"}}, ClassCase{"*[],a]", {"0:[#93,#97]"}},
        ClassCase{"*[0-9]?[]]x", {"0:[#48..#57]", "1:[#93]", "1:[#120]"}},
        ClassCase{"*[a]bc", {"0:[#97]", "1:[#98]", "1:[#99]"}},
        ClassCase{"*[a]b*c*[d]", {"0:[#97]", "1:[#98]", "0:" + kAll, "1:[#99]", "0:[#100]"}},
        ClassCase{"*[$2147483647,a]", {"2147483647:[#97]"}},
        ClassCase{"*[!,#0-#255]", {"0:[]"}}));

class ClassFailureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ClassFailureTest, IsRefusedWithTheClassMessage) {
  EXPECT_EQ(compileError(GetParam()), kInvalid) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ClassFailureTest,
    ::testing::Values(
        // No closing bracket before the next opener or the end.
        "*[abc", "*[abc*[d]", "?[abc?[d]", "ab*[", "*[",
        // A malformed element.
        "*[ab]", "*[a]]", "*[a]x]", "?[$3,a]",
        // Nothing behind the negation prefix, or the prefixes in the wrong order.
        "*[!,]", "*[$3,!,]", "*[!,$3,a]",
        // An empty element.
        "*[a,,b]", "*[a,,,,b]", "*[,,]", "*[a,]", "*[,a]", "*[$,]",
        // A range without an end, or with an end that is neither a character nor a code.
        "*[-a]", "*[-,a]", "*[a-b-c]",
        // A code or a count that does not convert.
        "*[##]", "*[#x]", "*[#65 ]", "*[#4294967295]", "*[#$-1]", "*[$x,a]", "*[$5 ]",
        // A negative count.
        "*[$-2,a]", "*[$-1]",
        // A trailing hyphen would take the last separator and drop the last element.
        "*[a,b-]", "*[b-]", "*[$3,-]", "*[a,--]"));

TEST(ClassTest, ElementBeforeTheBadClassStaysCompiled) {
  TPattern pattern(nullptr);
  EXPECT_THROW(pattern.parse("x*[ab]"), EGleaner);
  EXPECT_EQ(testing::itemDump(pattern), (Lines{"1:[#120]"}));
}

TEST(ClassTest, ClassesSpanFromOpenerToClosingBracket) {
  const std::string preset = "<*[ ,#13,#10]meta*[!,>]>";
  TPattern pattern(nullptr);
  std::int32_t position = 2;
  pattern.addPart(preset, position);
  EXPECT_EQ(position, 14);
  position = 18;
  pattern.addPart(preset, position);
  EXPECT_EQ(position, 24);
}

struct FoldedCase {
  std::string pattern;
  Lines caseSensitive;
  Lines caseInsensitive;
};

class FoldedClassTest : public ::testing::TestWithParam<FoldedCase> {};

TEST_P(FoldedClassTest, LettersFoldCodesDoNot) {
  const FoldedCase& c = GetParam();
  EXPECT_EQ(compileDump(c.pattern, true), c.caseSensitive) << c.pattern;
  EXPECT_EQ(compileDump(c.pattern, false), c.caseInsensitive) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    CaseModes, FoldedClassTest,
    ::testing::Values(
        FoldedCase{"*[A-Z]", {"0:[#65..#90]"}, {"0:[#97..#122]"}},
        FoldedCase{"?[#65]", {"1:[#65]"}, {"1:[#65]"}},
        FoldedCase{"*[#65-#90]", {"0:[#65..#90]"}, {"0:[#65..#90]"}},
        FoldedCase{"*[Z-a]", {"0:[#90..#97]"}, {"0:[#97..#122]"}},
        FoldedCase{"*[#$FF]", {"0:[#255]"}, {"0:[#255]"}},
        FoldedCase{"*[$$A,x]", {"10:[#120]"}, {"10:[#120]"}},
        FoldedCase{"<*[ ,#13,#10]META*[!,>]>",
                   {"1:[#60]", "0:[#10,#13,#32]", "1:[#77]", "1:[#69]", "1:[#84]", "1:[#65]",
                    "0:[#0..#61,#63..#255]", "1:[#62]"},
                   {"1:[#60]", "0:[#10,#13,#32]", "1:[#109]", "1:[#101]", "1:[#116]", "1:[#97]",
                    "0:[#0..#61,#63..#255]", "1:[#62]"}}));

TEST(ClassTest, LongBodiesCompileInLinearTime) {
  // 200,000 comma forms in one body, and 100,000 "?[" classes in a row: the
  // rewrite passes and the search for the body's end must not be quadratic.
  std::string commas = "*[";
  for (int i = 0; i < 100000; ++i) commas += "a,,,";
  commas += "b]";
  EXPECT_EQ(compileDump(commas), (Lines{"0:[#44,#97..#98]"}));

  std::string classes;
  for (int i = 0; i < 100000; ++i) classes += "?[x]";
  TPattern pattern(nullptr);
  pattern.parse(classes);
  EXPECT_EQ(pattern.parts().size(), 100000u);
}

}  // namespace
}  // namespace gleaner
