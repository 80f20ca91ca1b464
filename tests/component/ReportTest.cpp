// setToText, the "Pattern definition" report and showPattern's two messages.
#include <gtest/gtest.h>

#include "ItemDump.h"

namespace gleaner {
namespace {

// Checks the text form of byte sets and the pattern report built from it. The set tests compare
// setToText directly, while the report tests drive a TGleaner through findFirst, which compiles
// the pattern, and then read what showPattern sends to the information handler. A capture object
// swaps that handler for the length of a test, so it has to exist before showPattern is called.
// Runs are given as inclusive byte pairs.
TCharSet setOf(std::initializer_list<std::pair<int, int>> runs) {
  TCharSet set;
  for (auto [lo, hi] : runs) set.addRange(static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi));
  return set;
}

TEST(SetToTextTest, WritesMaximalRuns) {
  struct SetCase {
    TCharSet set;
    const char* text;
  };
  // Two neighbouring bytes already make a range, so 13 and 14 give "#13..#14", while 0 beside 2
  // stays single. The rows ending at 255 check that a run still open at the last byte is written
  // out.
  const SetCase cases[] = {
      {TCharSet(), "[]"},
      {setOf({{60, 60}}), "[#60]"},
      {setOf({{10, 10}, {13, 13}, {32, 32}}), "[#10,#13,#32]"},
      {setOf({{13, 14}}), "[#13..#14]"},
      {setOf({{48, 57}, {97, 122}}), "[#48..#57,#97..#122]"},
      {setOf({{255, 255}}), "[#255]"},
      {setOf({{254, 255}}), "[#254..#255]"},
      {setOf({{0, 0}, {2, 3}, {255, 255}}), "[#0,#2..#3,#255]"},
      {TCharSet::full(), "[#0..#255]"},
      {setOf({{62, 62}}).complement(), "[#0..#61,#63..#255]"},
  };
  for (const SetCase& c : cases) EXPECT_EQ(setToText(c.set), c.text);
}

// Captures what goes to the information message instead of showing it.
class InformationCapture {
 public:
  // The lambda holds this, so the object must stay where it was built. messages is declared before
  // previous_ and therefore exists before the handler is installed.
  InformationCapture()
      : previous_(setInformationHandler([this](const std::string& m) { messages.push_back(m); })) {}
  ~InformationCapture() { setInformationHandler(previous_); }
  std::vector<std::string> messages;

 private:
  InformationHandler previous_;
};

const std::string kPreset = "<*[ ,#13,#10]meta*[!,>]>";
// Sets are listed in ascending byte order, not as written: " ,#13,#10" comes out as [#10,#13,#32].
const std::string kPresetReport =
    "Pattern definition\r\r"
    "1. part: count: 1; chars: [#60]\r"
    "2. part: count: multiple; chars: [#10,#13,#32]\r"
    "3. part: count: 1; chars: [#109]\r"
    "4. part: count: 1; chars: [#101]\r"
    "5. part: count: 1; chars: [#116]\r"
    "6. part: count: 1; chars: [#97]\r"
    "7. part: count: multiple; chars: [#0..#61,#63..#255]\r"
    "8. part: count: 1; chars: [#62]\r";

struct ReportCase {
  std::string pattern;
  bool caseSensitive;
  std::string itemLines;  // the report without its heading
};

class ShowPatternTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ShowPatternTest, ReportsTheCompiledItems) {
  const ReportCase& c = GetParam();
  InformationCapture capture;
  TGleaner gleaner(nullptr);
  gleaner.writeCaseSensitive(c.caseSensitive);
  gleaner.writeText("some text");
  gleaner.writePattern(c.pattern);
  TMatchPos pos;
  gleaner.findFirst(pos);
  gleaner.showPattern();
  // Stops the test here if nothing was captured, since messages[0] below would index an empty
  // vector.
  ASSERT_EQ(capture.messages.size(), 1u);
  EXPECT_EQ(capture.messages[0], "Pattern definition\r\r" + c.itemLines);
}

// substr(20) cuts the heading, 18 letters and spaces plus two \r, which the test puts back.
// Without case sensitivity "AB" is reported folded, as 97 and 98 instead of 65 and 66. The last
// row leaves out every byte, yet keeps its count of 12.
INSTANTIATE_TEST_SUITE_P(
    Reports, ShowPatternTest,
    ::testing::Values(
        ReportCase{kPreset, true, kPresetReport.substr(20)},
        ReportCase{kPreset, false, kPresetReport.substr(20)},
        ReportCase{"a", false, "1. part: count: 1; chars: [#97]\r"},
        ReportCase{"a?c", true,
                   "1. part: count: 1; chars: [#97]\r2. part: count: 1; chars: [#0..#255]\r"
                   "3. part: count: 1; chars: [#99]\r"},
        ReportCase{"a*", false,
                   "1. part: count: 1; chars: [#97]\r2. part: count: multiple; chars: [#0..#255]\r"},
        ReportCase{"AB", true, "1. part: count: 1; chars: [#65]\r2. part: count: 1; chars: [#66]\r"},
        ReportCase{"AB", false, "1. part: count: 1; chars: [#97]\r2. part: count: 1; chars: [#98]\r"},
        ReportCase{"*[$12,!,#0-#255]", true, "1. part: count: 12; chars: []\r"}));

TEST(ShowPatternTest, PresetReportIs315Characters) { EXPECT_EQ(kPresetReport.size(), 315u); }

TEST(ShowPatternTest, SaysWhenNoPatternIsDefined) {
  InformationCapture capture;
  TGleaner gleaner(nullptr);
  TMatchPos pos;
  gleaner.showPattern();  // new component

  gleaner.writeText("abc");
  gleaner.findFirst(pos);  // empty pattern
  gleaner.showPattern();

  gleaner.writePattern("b");
  gleaner.findFirst(pos);
  gleaner.findClose();
  gleaner.showPattern();

  // Compiles again after findClose, so that the next message is due to the case setting alone.
  gleaner.findFirst(pos);
  gleaner.writeCaseSensitive(true);
  gleaner.showPattern();

  gleaner.writePattern("*[x");  // bad first element
  EXPECT_THROW(gleaner.findFirst(pos), EGleaner);
  gleaner.showPattern();

  EXPECT_EQ(capture.messages, std::vector<std::string>(5, "Pattern is not defined yet."));
}

// Items compiled before the failing element stay reportable after the throw, whereas a failure in
// the first element leaves none.
TEST(ShowPatternTest, BadThirdElementReportsTheTwoBeforeIt) {
  InformationCapture capture;
  TGleaner gleaner(nullptr);
  gleaner.writeText("abc");
  gleaner.writePattern("ab*[c");
  TMatchPos pos;
  EXPECT_THROW(gleaner.findFirst(pos), EGleaner);
  gleaner.showPattern();
  ASSERT_EQ(capture.messages.size(), 1u);
  EXPECT_EQ(capture.messages[0],
            "Pattern definition\r\r1. part: count: 1; chars: [#97]\r2. part: count: 1; chars: [#98]\r");
}

}  // namespace
}  // namespace gleaner
