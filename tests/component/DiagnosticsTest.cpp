// Where and why a pattern is refused: EGleaner's offset and reason, one row
// per way the compiler refuses, while what() stays the fixed message.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "gleaner/UGleaner.h"

namespace gleaner {
namespace {

struct Refusal {
  std::string pattern;
  std::int32_t offset;
  std::string reason;
  friend void PrintTo(const Refusal& r, std::ostream* out) { *out << '"' << r.pattern << '"'; }
};

class DiagnosticsTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(DiagnosticsTest, TellsTheElementAndTheReason) {
  const Refusal& r = GetParam();
  TPattern compiled(nullptr);
  try {
    compiled.parse(r.pattern);
    ADD_FAILURE() << r.pattern << ": no error";
  } catch (const EGleaner& e) {
    EXPECT_STREQ(e.what(), "TPatternPart.create: invalid pattern") << r.pattern;
    EXPECT_EQ(e.offset(), r.offset) << r.pattern;
    EXPECT_EQ(e.reason(), r.reason) << r.pattern;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, DiagnosticsTest,
    ::testing::Values(
        Refusal{"ab*[", 3, "unterminated class"},
        // The opener after a good class, not the first one.
        Refusal{"*[a]x?[b*[c]", 6, "unterminated class"},
        Refusal{"?[a,,b]", 1, "empty element"},
        Refusal{"xy*[$x,a]", 3, "count prefix not a number"},
        Refusal{"*[$-2,a]", 1, "count prefix below 0"},
        Refusal{"a*[!,]", 2, "nothing after the negation"},
        Refusal{"*[-a]", 1, "range without an end"},
        Refusal{"*[a,bc]", 1, "element neither a character, a code nor a range"},
        Refusal{"*[a-bc]", 1, "element neither a character, a code nor a range"},
        Refusal{"*[#65 ]", 1, "code not a number"},
        // Low 8 bits of a number that must first fit in 32 bits.
        Refusal{"?[#4294967361]", 1, "code not a number"},
        Refusal{"*[a,b-]", 1, "class ends in a hyphen"}));

TEST(DiagnosticsTest, OtherErrorsCarryNoOffset) {
  TPatternPart part(nullptr);
  std::int32_t outside = 4;
  try {
    part.create("abc", outside);
    ADD_FAILURE() << "no error";
  } catch (const EGleaner& e) {
    EXPECT_EQ(e.offset(), 0);
    EXPECT_EQ(e.reason(), "position outside the pattern");
  }
  TGleaner gleaner(nullptr);
  TMatchPos pos;
  try {
    gleaner.findNext(pos);
    ADD_FAILURE() << "no error";
  } catch (const EGleaner& e) {
    EXPECT_EQ(e.offset(), 0);
    EXPECT_EQ(e.reason(), "");
  }
}

}  // namespace
}  // namespace gleaner
