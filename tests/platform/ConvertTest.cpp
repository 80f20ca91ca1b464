/*
 * Checks the conversions between text and 32-bit integers in both directions. A table of inputs
 * drives one parameterized test for reading, where each row gives either the expected value or the
 * kind of refusal. Separate tests check the error text and the decimal output.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "gleaner/Convert.h"

namespace gleaner {
namespace {

// The two refusals are kept apart because strToInt throws different types for them: text in no
// accepted form, and a proper form whose value does not fit.
enum class Refused { no, notANumber, outOfRange };

struct NumberCase {
  const char* text;
  std::int32_t value;  // when not refused
  Refused refused = Refused::no;
  // GoogleTest finds this by argument-dependent lookup and uses it to show a parameter as its
  // quoted text, which keeps leading and trailing blanks visible.
  friend void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }
};

constexpr Refused kNotANumber = Refused::notANumber;
constexpr Refused kOutOfRange = Refused::outOfRange;

class StrToIntTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(StrToIntTest, ReadsExactlyTheAcceptedForms) {
  const NumberCase& c = GetParam();
  switch (c.refused) {
    case Refused::no:
      EXPECT_EQ(strToInt(c.text), c.value) << c.text;
      break;
    case Refused::notANumber:
      // EOutOfRange is also caught as EConvertError, so EXPECT_THROW with the base type would
      // accept the wrong refusal. The derived type therefore has its own handler, and it must come
      // first.
      try {
        strToInt(c.text);
        ADD_FAILURE() << c.text << ": no error";
      } catch (const EOutOfRange&) {
        ADD_FAILURE() << c.text << ": out of range, but not a number at all";
      } catch (const EConvertError&) {
      }
      break;
    case Refused::outOfRange:
      EXPECT_THROW(strToInt(c.text), EOutOfRange) << c.text;
      break;
  }
}

// Decimal input is limited to the signed range, but "$" input may fill all 32 bits and is read as
// two's complement: $80000000 is INT32_MIN and $FFFFFFFF is -1. Leading zeros do not count towards
// the width. Leading spaces are accepted; tabs, trailing blanks and a sign next to "$" are not.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToIntTest,
    ::testing::Values(
        NumberCase{"0", 0}, NumberCase{"65", 65}, NumberCase{"+65", 65}, NumberCase{"-65", -65},
        NumberCase{"   65", 65}, NumberCase{"0065", 65}, NumberCase{"2147483647", 2147483647},
        NumberCase{"-2147483648", INT32_MIN}, NumberCase{"$41", 65}, NumberCase{"$ff", 255},
        NumberCase{"$FF", 255}, NumberCase{"$7FFFFFFF", 2147483647}, NumberCase{"$80000000", INT32_MIN},
        NumberCase{"$FFFFFFFF", -1}, NumberCase{"$0000000061", 97}, NumberCase{" $10", 16},
        NumberCase{"00000000002147483647", 2147483647}, NumberCase{"$00000000FFFFFFFF", -1},
        // Not a number in any form.
        NumberCase{"", 0, kNotANumber}, NumberCase{"   ", 0, kNotANumber}, NumberCase{"+", 0, kNotANumber},
        NumberCase{"-", 0, kNotANumber}, NumberCase{"$", 0, kNotANumber}, NumberCase{"-$1", 0, kNotANumber},
        NumberCase{"+$1", 0, kNotANumber}, NumberCase{"$-1", 0, kNotANumber}, NumberCase{"$+1", 0, kNotANumber},
        NumberCase{"65 ", 0, kNotANumber}, NumberCase{"6 5", 0, kNotANumber}, NumberCase{"\t65", 0, kNotANumber},
        NumberCase{"65\t", 0, kNotANumber}, NumberCase{"1e3", 0, kNotANumber}, NumberCase{"0x41", 0, kNotANumber},
        NumberCase{"$g", 0, kNotANumber}, NumberCase{"--1", 0, kNotANumber},
        // Digits past the range and then what no form allows: the form
        // decides, not the first digit too many.
        NumberCase{"99999999999 ", 0, kNotANumber}, NumberCase{"4294967296x", 0, kNotANumber},
        NumberCase{"$100000000g", 0, kNotANumber},
        // A form whose value does not fit; one past each edge.
        NumberCase{"2147483648", 0, kOutOfRange}, NumberCase{"-2147483649", 0, kOutOfRange},
        NumberCase{"+4294967296", 0, kOutOfRange}, NumberCase{"$100000000", 0, kOutOfRange},
        NumberCase{"  99999999999", 0, kOutOfRange},
        // Seventeen digits: a check after the loop would see the wrapped 64-bit value.
        NumberCase{"$10000000000000041", 0, kOutOfRange},
        NumberCase{"99999999999999999999", 0, kOutOfRange}));

TEST(StrToIntTest, MessageNamesTheText) {
  try {
    strToInt("1e3");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1e3' is not a valid integer value");
  }
  // The same message when only the value is wrong.
  try {
    strToInt("$100000000");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'$100000000' is not a valid integer value");
  }
}

TEST(IntToStrTest, WritesPlainDecimal) {
  EXPECT_EQ(intToStr(0), "0");
  EXPECT_EQ(intToStr(315), "315");
  EXPECT_EQ(intToStr(-5), "-5");
  // The magnitude of INT32_MIN does not fit in an int32_t, so an implementation that negates first
  // would fail here.
  EXPECT_EQ(intToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(intToStr(INT32_MAX), "2147483647");
}

}  // namespace
}  // namespace gleaner
