/*
 * Checks how information messages are routed through a replaceable handler. The handler is shared
 * by the whole program and the lambdas refer to locals, so each test puts the earlier handler back
 * before it returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gleaner/Dialogs.h"

namespace gleaner {
namespace {

TEST(DialogsTest, InstalledHandlerReceivesTheMessageUnchanged) {
  std::vector<std::string> shown;
  const InformationHandler previous =
      setInformationHandler([&](const std::string& m) { shown.push_back(m); });
  showInformation("line one\rline two");
  setInformationHandler(previous);
  EXPECT_EQ(shown, (std::vector<std::string>{"line one\rline two"}));
}

TEST(DialogsTest, SetReturnsThePreviousHandler) {
  std::string seen;
  const InformationHandler original = setInformationHandler([&](const std::string&) { seen = "first"; });
  const InformationHandler first = setInformationHandler([&](const std::string&) { seen = "second"; });
  showInformation("x");
  EXPECT_EQ(seen, "second");
  // The returned handler is a working copy that can be called although another is installed.
  first("x");
  EXPECT_EQ(seen, "first");
  setInformationHandler(original);
}

TEST(DialogsTest, DefaultWritesToStandardErrorWithLineBreaks) {
  // A null handler selects the default, which writes each CR as a line feed and ends the message
  // with one more.
  const InformationHandler previous = setInformationHandler(nullptr);
  ::testing::internal::CaptureStderr();
  showInformation("a\rb");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "a\nb\n");
  setInformationHandler(previous);
}

// The running handler keeps its own state to its end: here a string of its
// own, read after the swap (AddressSanitizer sees it if the handler is gone).
TEST(DialogsTest, HandlerMayReplaceItselfWhileItRuns) {
  int calls = 0;
  std::vector<std::string> seen;
  const std::string own(64, 'h');
  // The first message runs this handler and adds 1, the second runs its replacement and adds 10,
  // hence 11 and a single entry in seen.
  const InformationHandler previous = setInformationHandler([&, own](const std::string&) {
    ++calls;
    setInformationHandler([&](const std::string&) { calls += 10; });
    seen.push_back(own);
  });
  showInformation("x");
  showInformation("y");
  EXPECT_EQ(calls, 11);
  EXPECT_EQ(seen, std::vector<std::string>{own});
  setInformationHandler(previous);
}

}  // namespace
}  // namespace gleaner
