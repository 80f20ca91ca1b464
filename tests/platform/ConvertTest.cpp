#include <gtest/gtest.h>

#include <optional>

#include "gleaner/Convert.h"

namespace gleaner {
namespace {

struct NumberCase {
  const char* text;
  std::optional<std::int32_t> value;  // nullopt: EConvertError
};

class StrToIntTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(StrToIntTest, ReadsExactlyTheAcceptedForms) {
  const NumberCase& c = GetParam();
  if (c.value) {
    EXPECT_EQ(strToInt(c.text), *c.value);
  } else {
    EXPECT_THROW(strToInt(c.text), EConvertError);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StrToIntTest,
    ::testing::Values(
        NumberCase{"0", 0}, NumberCase{"65", 65}, NumberCase{"+65", 65}, NumberCase{"-65", -65},
        NumberCase{"   65", 65}, NumberCase{"0065", 65}, NumberCase{"2147483647", 2147483647},
        NumberCase{"-2147483648", INT32_MIN}, NumberCase{"$41", 65}, NumberCase{"$ff", 255},
        NumberCase{"$FF", 255}, NumberCase{"$7FFFFFFF", 2147483647}, NumberCase{"$80000000", INT32_MIN},
        NumberCase{"$FFFFFFFF", -1}, NumberCase{"$0000000061", 97}, NumberCase{" $10", 16},
        NumberCase{"00000000002147483647", 2147483647},
        // Refused.
        NumberCase{"", std::nullopt}, NumberCase{"   ", std::nullopt}, NumberCase{"+", std::nullopt},
        NumberCase{"-", std::nullopt}, NumberCase{"$", std::nullopt}, NumberCase{"-$1", std::nullopt},
        NumberCase{"+$1", std::nullopt}, NumberCase{"$-1", std::nullopt}, NumberCase{"$+1", std::nullopt},
        NumberCase{"65 ", std::nullopt}, NumberCase{"6 5", std::nullopt}, NumberCase{"\t65", std::nullopt},
        NumberCase{"65\t", std::nullopt}, NumberCase{"2147483648", std::nullopt},
        NumberCase{"-2147483649", std::nullopt}, NumberCase{"$100000000", std::nullopt},
        // Seventeen digits: a check after the loop would see the wrapped 64-bit value.
        NumberCase{"$10000000000000041", std::nullopt},
        NumberCase{"1e3", std::nullopt}, NumberCase{"0x41", std::nullopt}, NumberCase{"$g", std::nullopt},
        NumberCase{"--1", std::nullopt}, NumberCase{"99999999999999999999", std::nullopt}));

TEST(StrToIntTest, MessageNamesTheText) {
  try {
    strToInt("1e3");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1e3' is not a valid integer value");
  }
}

TEST(IntToStrTest, WritesPlainDecimal) {
  EXPECT_EQ(intToStr(0), "0");
  EXPECT_EQ(intToStr(315), "315");
  EXPECT_EQ(intToStr(-5), "-5");
  EXPECT_EQ(intToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(intToStr(INT32_MAX), "2147483647");
}

}  // namespace
}  // namespace gleaner
