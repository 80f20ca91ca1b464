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
        Refusal{"?[#4294967361]", 1, "code too large"},
        // One past each edge of the 32-bit forms: 2147483647 in decimal,
        // FFFFFFFF in hexadecimal (the largest unsigned decimal is too large
        // already), in a code, a range end and a count.
        Refusal{"?[#2147483648]", 1, "code too large"},
        Refusal{"?[#4294967295]", 1, "code too large"},
        Refusal{"?[#$100000000]", 1, "code too large"},
        Refusal{"?[#+99999999999]", 1, "code too large"},
        Refusal{"a*[a-#$100000000]", 2, "code too large"},
        Refusal{"*[$2147483648,a]", 1, "count prefix too large"},
        Refusal{"*[$$100000000,a]", 1, "count prefix too large"},
        Refusal{"*[$99999999999,a]", 1, "count prefix too large"},
        Refusal{"*[$99999999999]", 1, "count prefix too large"},
        Refusal{"*[$ 99999999999,a]", 1, "count prefix too large"},
        Refusal{"*[$-2147483649,a]", 1, "count prefix below 0"},
        // Too many digits, and then what no number form allows.
        Refusal{"?[#99999999999 ]", 1, "code not a number"},
        Refusal{"*[$99999999999x,a]", 1, "count prefix not a number"},
        Refusal{"*[a,b-]", 1, "class ends in a hyphen"}));

// The numbers at the edges of the forms compile, whatever their digits.
TEST(DiagnosticsTest, NumbersAtTheEdgesCompile) {
  struct Accepted {
    const char* pattern;
    std::int32_t count;
    int byte;  // the one byte value of the item's set, -1: every byte value
  };
  for (const Accepted& a : {Accepted{"?[#2147483647]", 1, 255}, Accepted{"?[#$FFFFFFFF]", 1, 255},
                            Accepted{"?[#$0000000061]", 1, 'a'}, Accepted{"?[#00000000000000000097]", 1, 'a'},
                            Accepted{"*[$2147483647,a]", 2147483647, 'a'},
                            Accepted{"*[$$7FFFFFFF]", 2147483647, -1},
                            Accepted{"*[$$0000000061,a]", 97, 'a'}}) {
    TPattern compiled(nullptr);
    compiled.parse(a.pattern);
    ASSERT_EQ(compiled.parts().size(), 1u) << a.pattern;
    const TPatternPart& part = *compiled.parts()[0];
    EXPECT_EQ(part.count, a.count) << a.pattern;
    TCharSet expected;
    if (a.byte < 0) {
      expected = TCharSet::full();
    } else {
      expected.add(static_cast<std::uint8_t>(a.byte));
    }
    EXPECT_EQ(part.chars, expected) << a.pattern;
  }
}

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
