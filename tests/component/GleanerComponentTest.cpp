// TGleaner's state, writers, events, findFirst and findClose, and what
// handlers may do from inside a search.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "GleanerEvents.h"

namespace gleaner {
namespace {

using testing::EventLog;
using testing::Keys;
using testing::keysOf;

// Compared whole, so it has to match the component's message to the letter.
const char kNotPrepared[] = "TGleaner.findNext: You first have to call the method findFirst";

// The handlers logging into log stay installed from the constructor on. A test that assigns an
// On... slot replaces the logging of that event, so it then reads its own variables instead of
// log.
class ComponentTest : public ::testing::Test {
 protected:
  ComponentTest() { testing::logEvents(gleaner, log); }

  // A findFirst of `pattern` in `text`; the events it raised are forgotten.
  bool search(const std::string& text, const std::string& pattern) {
    // Either write may discard the compiled pattern. The findFirst that follows compiles it again,
    // leaves the cursor on 0 and overwrites pos, so tests set pos to a marker after this call and
    // not before it.
    gleaner.writeText(text);
    gleaner.writePattern(pattern);
    const bool found = gleaner.findFirst(pos);
    log.clear();
    return found;
  }

  // Judged by the compiled items alone. An empty pattern therefore counts as unprepared even after
  // a findFirst, while an empty list or an empty text does not.
  bool prepared() const { return !gleaner.compiledPattern().parts().empty(); }

  TGleaner gleaner{nullptr};
  EventLog log;
  TMatchPos pos;
};

TEST(ComponentConstructionTest, StartsEmptyAndUnprepared) {
  TGleaner gleaner(nullptr);
  EXPECT_EQ(gleaner.text(), "");
  EXPECT_EQ(gleaner.pattern(), "");
  EXPECT_FALSE(gleaner.caseSensitive());
  EXPECT_TRUE(gleaner.compiledPattern().parts().empty());
  EXPECT_TRUE(gleaner.matches().empty());
  EXPECT_EQ(gleaner.matchIndex(), 0);
  // The largest std::int32_t, the type in which matches are numbered for the handlers.
  EXPECT_EQ(gleaner.matchLimit(), 2147483647);
  EXPECT_FALSE(gleaner.OnFoundMatch);
  EXPECT_FALSE(gleaner.OnBeforeFindFirst);
  EXPECT_FALSE(gleaner.OnAfterFindFirst);
  EXPECT_FALSE(gleaner.OnBeforeFindPrev);
  EXPECT_FALSE(gleaner.OnAfterFindPrev);
  EXPECT_FALSE(gleaner.OnBeforeFindNext);
  EXPECT_FALSE(gleaner.OnAfterFindNext);
  EXPECT_FALSE(gleaner.OnBeforeFindLast);
  EXPECT_FALSE(gleaner.OnAfterFindLast);
  EXPECT_FALSE(gleaner.OnTextChanged);
  EXPECT_FALSE(gleaner.OnPatternChanged);
  EXPECT_FALSE(gleaner.OnCaseSensitiveChanged);
  // A value no search has written, so that finding it again after the three throws shows that a
  // refused call leaves the caller's position alone.
  TMatchPos pos{5, 6};
  EXPECT_THROW(gleaner.findPrev(pos), EGleaner);
  EXPECT_THROW(gleaner.findNext(pos), EGleaner);
  EXPECT_THROW(gleaner.findLast(pos), EGleaner);
  EXPECT_EQ(pos, (TMatchPos{5, 6}));
}

// Every event passes through its Do... operation, which calls the handler.
TEST(ComponentOverrideTest, OverridesSeeEveryEventBeforeItsHandler) {
  // The overrides and the handlers write to one log, so the order of its lines shows which of the
  // two ran first.
  testing::RecordingGleaner gleaner(nullptr);
  testing::logEvents(gleaner, gleaner.log);
  TMatchPos pos;
  gleaner.writeText("aXa");
  gleaner.writePattern("a");
  gleaner.writeCaseSensitive(true);
  // "a" is at 1 and 3 of "aXa". The cursor starts on the first match, so findNext reports 1 before
  // and 2 after its move, findPrev goes from 2 back to 1, and findLast goes from 1 to 2. These
  // numbers count from 1, while matchIndex counts from 0.
  gleaner.findFirst(pos);
  gleaner.findNext(pos);
  gleaner.findPrev(pos);
  gleaner.findLast(pos);
  EXPECT_EQ(gleaner.log, (EventLog{
                             "DoTextChanged", "OnTextChanged",
                             "DoPatternChanged", "OnPatternChanged",
                             "DoCaseSensitiveChanged", "OnCaseSensitiveChanged",
                             "DoBeforeFindFirst", "OnBeforeFindFirst",
                             "DoFoundMatch 1", "OnFoundMatch 1",
                             "DoFoundMatch 2", "OnFoundMatch 2",
                             "DoAfterFindFirst 2", "OnAfterFindFirst 2",
                             "DoBeforeFindNext 1", "OnBeforeFindNext 1",
                             "DoAfterFindNext 2", "OnAfterFindNext 2",
                             "DoBeforeFindPrev 2", "OnBeforeFindPrev 2",
                             "DoAfterFindPrev 1", "OnAfterFindPrev 1",
                             "DoBeforeFindLast 1", "OnBeforeFindLast 1",
                             "DoAfterFindLast 2", "OnAfterFindLast 2",
                         }));
}

// One write over a current value, for a text or a pattern; change tells whether the component must
// take it as a new value.
struct WriteCase {
  bool caseSensitive;
  std::string current;
  std::string value;
  bool change;
};

std::string describe(const WriteCase& c) {
  return std::string(c.caseSensitive ? "case-sensitive" : "not case-sensitive") + ", \"" +
         c.current + "\" -> \"" + c.value + "\"";
}

// A change discards the compiled pattern, stores the value and then raises
// the event; no change does nothing. The list and the cursor stay either way.
TEST_F(ComponentTest, WriteTextComparesTheFoldedCurrentTextWithTheValueAsPassed) {
  using namespace std::string_literals;
  // Only the stored side is folded, so without case sensitivity "AbC" written over "AbC" compares
  // "abc" with "AbC" and is a change. The s suffix keeps the bytes after a NUL, which a conversion
  // from a plain literal would cut off.
  const WriteCase cases[] = {
      {false, "AbC", "abc", false},  // the folded form of the current text
      {false, "AbC", "AbC", true},   // the current text again, holding capitals
      {false, "AbC", "ABC", true},
      {false, "AbC", "abC", true},  // partly folded
      {false, "abc", "abc", false},
      {false, "abc", "ABC", true},
      {false, "\xC0\xDE", "\xE0\xFE", false},
      {false, "\xC0", "\xC0", true},
      {false, "\xD7\x8A\xDF", "\xD7\x8A\xDF", false},  // bytes that do not fold
      {false, "a\0B"s, "a\0b"s, false},
      {false, "a\0B"s, "a"s, true},
      {false, "", "", false},
      {false, "abc", "abcd", true},
      {false, "abc", "", true},
      {true, "AbC", "AbC", false},
      {true, "AbC", "abc", true},
      {true, "a\0b"s, "a\0c"s, true},
      {true, "", "", false},
      {true, "abc", "ab", true},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(describe(c));
    // The handler of the row before refers to variables of an iteration that has ended, and the
    // writes below would call it.
    gleaner.OnTextChanged = nullptr;
    // Stored exactly, whatever the text before.
    gleaner.writeCaseSensitive(true);
    // The row that writes "abC" leaves that text behind. With folding on, the next row's "abc"
    // would equal its folded form and be skipped, and the row would start from the wrong text.
    gleaner.writeText(c.current);
    gleaner.writeCaseSensitive(c.caseSensitive);
    gleaner.writePattern("?");
    // Compiles again after the mode and text writes, so that prepared() is true before the write
    // under test, for an empty text too.
    gleaner.findFirst(pos);
    // Moves the cursor off 0 where there is a second match, so that a write which reset it would
    // show. An empty text has no match to move to.
    if (!c.current.empty()) gleaner.findNext(pos);
    const Keys matchesBefore = keysOf(gleaner.matches());
    const std::int32_t indexBefore = gleaner.matchIndex();
    // Both start as values the handler cannot produce here, so a handler that was not called is
    // told apart from one that saw an empty text or no items.
    std::string seenText = "not called";
    std::size_t seenParts = 99;
    gleaner.OnTextChanged = [&] {
      // Read from inside the event: by then the new text must be stored and the old items gone, or
      // a handler that searches would work on a mix of both.
      seenText = gleaner.text();
      seenParts = gleaner.compiledPattern().parts().size();
    };

    gleaner.writeText(c.value);

    EXPECT_EQ(gleaner.text(), c.change ? c.value : c.current);
    EXPECT_EQ(prepared(), !c.change);
    EXPECT_EQ(seenText, c.change ? c.value : "not called");
    if (c.change) {
      EXPECT_EQ(seenParts, 0u);
    }
    EXPECT_EQ(keysOf(gleaner.matches()), matchesBefore);
    EXPECT_EQ(gleaner.matchIndex(), indexBefore);
  }
}

// The value may view the very string it replaces.
TEST_F(ComponentTest, WritersAcceptTheirOwnCurrentValue) {
  search("AbC", "A?");
  gleaner.writePattern(gleaner.pattern());
  EXPECT_TRUE(log.empty());
  // The mode is not case-sensitive, so the folded "abc" differs from "AbC" and the text is really
  // assigned from itself. The pattern above compares equal as it stands and gets no further than
  // the comparison.
  gleaner.writeText(gleaner.text());
  EXPECT_EQ(log, EventLog{"OnTextChanged"});
  EXPECT_EQ(gleaner.text(), "AbC");
  EXPECT_EQ(gleaner.pattern(), "A?");
}

TEST_F(ComponentTest, WritePatternComparesExactlyInBothModes) {
  // Patterns are not folded for the comparison: "A*" to "a*" is a change even without case
  // sensitivity, where the same write to a text would be none.
  const WriteCase cases[] = {
      {false, "a*", "a*", false}, {false, "a*", "A*", true}, {false, "A*", "a*", true},
      {true, "A*", "A*", false},  {true, "A*", "a*", true},  {false, "a", "", true},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(describe(c));
    gleaner.writeCaseSensitive(c.caseSensitive);
    // In this text each row's current pattern has at least two matches in its mode, for example
    // "3;1" and "3;2" for a case-sensitive "A*", so the findNext below moves the cursor to 1.
    search("xaAx", c.current);
    gleaner.findNext(pos);
    const Keys matchesBefore = keysOf(gleaner.matches());
    const std::int32_t indexBefore = gleaner.matchIndex();
    log.clear();

    gleaner.writePattern(c.value);

    EXPECT_EQ(log, c.change ? EventLog{"OnPatternChanged"} : EventLog{});
    EXPECT_EQ(gleaner.pattern(), c.change ? c.value : c.current);
    EXPECT_EQ(prepared(), !c.change);
    EXPECT_EQ(keysOf(gleaner.matches()), matchesBefore);
    EXPECT_EQ(gleaner.matchIndex(), indexBefore);
  }
}

// A change handler sees the new value, also through a findFirst of its own.
TEST_F(ComponentTest, ChangeHandlersSearchWithTheNewValue) {
  struct ChangeCase {
    const char* name;
    std::function<void()> change;
    Keys found;
  };
  // Each row changes one input of a search for "a" in "Abab", which finds "1;1" and "3;1" at
  // first. Case sensitivity drops the capital and leaves "3;1"; a handler that still searched with
  // the old value would list something else.
  const ChangeCase cases[] = {
      {"text", [&] { gleaner.writeText("bab"); }, {"2;1"}},
      {"pattern", [&] { gleaner.writePattern("b"); }, {"2;1", "4;1"}},
      {"caseSensitive", [&] { gleaner.writeCaseSensitive(true); }, {"3;1"}},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The slots still hold the last row's handler, which refers to a list that is gone, and the
    // writes that set up this row would run it.
    gleaner.OnTextChanged = gleaner.OnPatternChanged = gleaner.OnCaseSensitiveChanged = nullptr;
    gleaner.writeCaseSensitive(false);
    search("Abab", "a");
    Keys seen;
    const auto searchAgain = [&] {
      TMatchPos inner;
      gleaner.findFirst(inner);
      seen = keysOf(gleaner.matches());
    };
    gleaner.OnTextChanged = gleaner.OnPatternChanged = gleaner.OnCaseSensitiveChanged = searchAgain;
    c.change();
    EXPECT_EQ(seen, c.found);
  }
}

TEST_F(ComponentTest, WriteCaseSensitiveChangesOnlyOnANewValue) {
  for (const bool from : {false, true}) {
    for (const bool to : {false, true}) {
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      gleaner.OnCaseSensitiveChanged = nullptr;
      gleaner.writeCaseSensitive(from);
      search("abab", "b");
      gleaner.findNext(pos);
      // Starts as the opposite of the expected mode, so the check below fails if the handler does
      // not run.
      bool seenMode = !to;
      std::size_t seenParts = 99;
      gleaner.OnCaseSensitiveChanged = [&] {
        seenMode = gleaner.caseSensitive();
        seenParts = gleaner.compiledPattern().parts().size();
      };

      gleaner.writeCaseSensitive(to);

      const bool change = from != to;
      EXPECT_EQ(gleaner.caseSensitive(), to);
      EXPECT_EQ(prepared(), !change);
      if (change) {
        EXPECT_EQ(seenMode, to);
        EXPECT_EQ(seenParts, 0u);
      } else {
        EXPECT_EQ(seenParts, 99u);
      }
      // Text and pattern hold no capitals, so this list is the same in both modes and can be
      // compared whichever mode the row began with.
      EXPECT_EQ(keysOf(gleaner.matches()), (Keys{"2;1", "4;1"}));
      EXPECT_EQ(gleaner.matchIndex(), 1);
    }
  }
}

TEST_F(ComponentTest, FindFirstWithAnEmptyPatternEmptiesTheListAndStaysUnprepared) {
  search("abc", "b");
  gleaner.writePattern("");
  log.clear();
  // A position that no match in these short texts can have. It shows whether findFirst wrote to
  // pos, and {1, 0} is what it writes when nothing is found.
  pos = {77, 88};
  EXPECT_FALSE(gleaner.findFirst(pos));
  EXPECT_EQ(log, (EventLog{"OnBeforeFindFirst", "OnAfterFindFirst 0"}));
  EXPECT_EQ(pos, (TMatchPos{1, 0}));
  EXPECT_TRUE(gleaner.matches().empty());
  EXPECT_FALSE(prepared());
}

TEST_F(ComponentTest, FindFirstInAnEmptyTextEmptiesTheListAndStaysPrepared) {
  search("abc", "?");
  // Puts the cursor on 2, so that the 0 checked below comes from the search and not from the
  // start.
  gleaner.findLast(pos);
  gleaner.writeText("");
  log.clear();
  pos = {77, 88};
  EXPECT_FALSE(gleaner.findFirst(pos));
  EXPECT_EQ(log, (EventLog{"OnBeforeFindFirst", "OnAfterFindFirst 0"}));
  EXPECT_EQ(pos, (TMatchPos{1, 0}));
  EXPECT_TRUE(gleaner.matches().empty());
  EXPECT_EQ(gleaner.matchIndex(), 0);
  EXPECT_TRUE(prepared());
}

TEST_F(ComponentTest, FindFirstCountsEachMatchThenReportsTheTotal) {
  gleaner.writeText("abcbab");
  gleaner.writePattern("b");
  log.clear();
  pos = {77, 88};
  EXPECT_TRUE(gleaner.findFirst(pos));
  EXPECT_EQ(log, (EventLog{"OnBeforeFindFirst", "OnFoundMatch 1", "OnFoundMatch 2",
                           "OnFoundMatch 3", "OnAfterFindFirst 3"}));
  // Positions count from 1. The first match is handed over in pos at once, with the cursor on it,
  // so a loop over the matches goes on with findNext.
  EXPECT_EQ(pos, (TMatchPos{2, 1}));
  EXPECT_EQ(keysOf(gleaner.matches()), (Keys{"2;1", "4;1", "6;1"}));
  EXPECT_EQ(gleaner.matchIndex(), 0);
}

TEST_F(ComponentTest, FindFirstCompilesTheFoldedPatternButKeepsItsText) {
  search("aBcb", "B");
  EXPECT_EQ(gleaner.pattern(), "B");
  ASSERT_EQ(gleaner.compiledPattern().parts().size(), 1u);
  // The text's characters are folded before they are tested, so an item that held "B" alone could
  // not match in this mode. That is why the pattern is folded before it compiles.
  EXPECT_TRUE(gleaner.compiledPattern().parts()[0]->chars.contains('b'));
  EXPECT_FALSE(gleaner.compiledPattern().parts()[0]->chars.contains('B'));
  EXPECT_EQ(keysOf(gleaner.matches()), (Keys{"2;1", "4;1"}));
}

TEST_F(ComponentTest, FindFirstStartsAgainFromTheFirstMatch) {
  search("abc", "?");
  // Leaves the cursor on 2 and the pattern compiled; a second findFirst must not go on from there.
  gleaner.findLast(pos);
  EXPECT_TRUE(gleaner.findFirst(pos));
  EXPECT_EQ(gleaner.matchIndex(), 0);
  EXPECT_EQ(pos, (TMatchPos{1, 1}));
}

// A bad element: no event, and cursor, list and pos as before; the items
// before it stay compiled.
TEST_F(ComponentTest, BadPatternAfterTheFirstItemKeepsThePreviousSearch) {
  search("abc", "?");
  gleaner.findNext(pos);
  gleaner.writePattern("a*[!,]");
  log.clear();
  pos = {77, 88};
  try {
    // The pattern is compiled before OnBeforeFindFirst is raised and before the list, the cursor
    // or pos is touched, so a bad pattern leaves no trace in any of them.
    gleaner.findFirst(pos);
    FAIL() << "no error";
  } catch (const EGleaner& e) {
    EXPECT_STREQ(e.what(), "TPatternPart.create: invalid pattern");
  }
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(pos, (TMatchPos{77, 88}));
  EXPECT_EQ(gleaner.matchIndex(), 1);
  EXPECT_EQ(keysOf(gleaner.matches()), (Keys{"1;1", "2;1", "3;1"}));
  // The "a" compiled before the bad element is enough to count as prepared. Navigation therefore
  // still works, over the list of the older pattern "?", and goes from "2;1" to "3;1".
  EXPECT_EQ(gleaner.compiledPattern().parts().size(), 1u);
  EXPECT_TRUE(gleaner.findNext(pos));
  EXPECT_EQ(pos, (TMatchPos{3, 1}));
}

TEST_F(ComponentTest, BadFirstItemLeavesTheComponentUnprepared) {
  search("abc", "?");
  gleaner.findNext(pos);
  gleaner.writePattern("*[!,]a");
  log.clear();
  pos = {77, 88};
  EXPECT_THROW(gleaner.findFirst(pos), EGleaner);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(pos, (TMatchPos{77, 88}));
  EXPECT_EQ(gleaner.matchIndex(), 1);
  EXPECT_EQ(keysOf(gleaner.matches()), (Keys{"1;1", "2;1", "3;1"}));
  // Unlike a pattern that fails at a later element, this one leaves no item behind. The old list
  // and cursor are still there, but the component counts as unprepared.
  EXPECT_FALSE(prepared());
}

TEST_F(ComponentTest, FindCloseEmptiesTheListKeepsTheCursorAndRaisesNothing) {
  search("abc", "?");
  gleaner.findLast(pos);
  log.clear();
  std::vector<std::string> shown;
  const InformationHandler previous =
      setInformationHandler([&shown](const std::string& message) { shown.push_back(message); });
  gleaner.findClose();
  gleaner.showPattern();
  // The information handler belongs to no component and would outlast this test, while the one set
  // above refers to a local vector.
  setInformationHandler(previous);

  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(gleaner.matches().empty());
  // The cursor may thus point past the end of the list after findClose; matchIndex is no valid
  // index into matches until the next findFirst.
  EXPECT_EQ(gleaner.matchIndex(), 2);
  EXPECT_FALSE(prepared());
  EXPECT_EQ(shown, std::vector<std::string>{"Pattern is not defined yet."});
  try {
    gleaner.findNext(pos);
    FAIL() << "no error";
  } catch (const EGleaner& e) {
    EXPECT_STREQ(e.what(), kNotPrepared);
  }
}

TEST_F(ComponentTest, FoundMatchHandlersSeeThePreviousList) {
  search("abc", "?");
  gleaner.writePattern("b*");
  std::vector<std::pair<std::int32_t, Keys>> seen;
  // The new matches are collected apart from the list, which is replaced after the last of these
  // calls. Both calls for "b" and "bc" therefore still see the three entries of "?".
  gleaner.OnFoundMatch = [&](std::int32_t n) { seen.emplace_back(n, keysOf(gleaner.matches())); };
  gleaner.findFirst(pos);
  const Keys previous{"1;1", "2;1", "3;1"};
  EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, Keys>>{{1, previous}, {2, previous}}));
  EXPECT_EQ(keysOf(gleaner.matches()), (Keys{"2;1", "2;2"}));
}

// One thing a handler does to the component while that component's own search is running.
struct ReentryCase {
  const char* name;
  std::function<void(TGleaner&)> act;
};

// A handler of OnFoundMatch that changes the component or searches itself:
// the running search finishes with the inputs it started with, its list is
// the one left, and the cursor is on its first entry.
TEST_F(ComponentTest, FoundMatchHandlersMayChangeTheComponentOrSearch) {
  const ReentryCase cases[] = {
      {"writeText", [](TGleaner& g) { g.writeText("aaaaaaaa"); }},
      {"writePattern", [](TGleaner& g) { g.writePattern("x"); }},
      {"writeCaseSensitive", [](TGleaner& g) { g.writeCaseSensitive(true); }},
      {"findClose", [](TGleaner& g) { g.findClose(); }},
      {"findFirst",
       [](TGleaner& g) {
         TMatchPos inner;
         g.findFirst(inner);
       }},
      {"findNext over the previous list",
       [](TGleaner& g) {
         TMatchPos inner;
         g.findNext(inner);
       }},
      {"findLast over the previous list",
       [](TGleaner& g) {
         TMatchPos inner;
         g.findLast(inner);
       }},
      {"a new text, findFirst and findLast",
       [](TGleaner& g) {
         TMatchPos inner;
         g.writeText("aaaaaaaaaaaaaaaaaaaa");
         g.findFirst(inner);
         g.findLast(inner);
       }},
      {"findFirst over a new pattern, then one that stops at a bad item",
       [](TGleaner& g) {
         TMatchPos inner;
         g.writePattern("x");
         g.findFirst(inner);
         g.writePattern("?*[!,]");
         EXPECT_THROW(g.findFirst(inner), EGleaner);
       }},
      {"clearing its own handler", [](TGleaner& g) { g.OnFoundMatch = nullptr; }},
  };
  for (const ReentryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The search that sets up a row raises these events as well, and the handlers of the row
    // before refer to variables that no longer exist.
    gleaner.OnFoundMatch = nullptr;
    gleaner.OnAfterFindFirst = nullptr;
    // One row leaves the mode case-sensitive. Without this reset the "A" at 2 would not match and
    // the expected list would be wrong.
    gleaner.writeCaseSensitive(false);
    search("xAxaxx", "?");  // six entries before the search
    gleaner.writePattern("a");
    bool acted = false;
    gleaner.OnFoundMatch = [&](std::int32_t) {
      if (acted) return;
      // Set before the action, because a findFirst inside it raises OnFoundMatch again; set
      // afterwards, the handler would call itself without end.
      acted = true;
      c.act(gleaner);
    };
    std::int32_t afterCount = -1;
    // A nested findFirst calls this as well, in one row with a much larger count. The outer search
    // ends last, so its count of 2 is the one that stays.
    gleaner.OnAfterFindFirst = [&](std::int32_t n) { afterCount = n; };
    pos = {77, 88};

    bool found = false;
    EXPECT_NO_THROW(found = gleaner.findFirst(pos));

    EXPECT_TRUE(found);
    EXPECT_TRUE(acted);
    // The matches of "a" in "xAxaxx", even where the handler has since stored another text or
    // pattern or replaced the list with a search of its own.
    EXPECT_EQ(keysOf(gleaner.matches()), (Keys{"2;1", "4;1"}));
    EXPECT_EQ(afterCount, 2);
    EXPECT_EQ(pos, (TMatchPos{2, 1}));
    EXPECT_EQ(gleaner.matchIndex(), 0);
    // The change applies from here on.
    gleaner.OnFoundMatch = nullptr;
    // This row leaves a pattern that cannot compile, so another findFirst would throw.
    if (gleaner.pattern() == "?*[!,]") continue;
    TMatchPos again;
    gleaner.findFirst(again);
    Keys expected;  // the Matcher's 0-based offsets as the component's keys
    // The component now has to agree with a plain search over its current inputs. After writeText
    // that is "aaaaaaaa" with eight entries, after writeCaseSensitive "xAxaxx" with "4;1" alone.
    for (const Match& m : findAll(gleaner.text(), gleaner.pattern(), gleaner.caseSensitive()))
      expected.push_back(std::to_string(m.offset + 1) + ";" + std::to_string(m.length));
    EXPECT_EQ(keysOf(gleaner.matches()), expected);
  }
}

// A handler that clears its own slot runs to its end with its own state:
// here a string of its own, read after the slot is cleared (AddressSanitizer
// sees it if the handler is gone by then).
TEST_F(ComponentTest, AHandlerThatClearsItsOwnSlotKeepsItsStateToItsEnd) {
  search("aaa", "a");
  std::vector<std::string> seen;
  const std::string own(64, 'h');
  // The string is captured by value and so lives and dies with the handler. Clearing the slot must
  // not destroy the function that is running, or the push_back would read freed memory. Of the
  // three matches the first alone is recorded, as the slot is empty after it.
  gleaner.OnFoundMatch = [&g = gleaner, &seen, own](std::int32_t) {
    g.OnFoundMatch = nullptr;
    seen.push_back(own);
  };
  gleaner.findFirst(pos);
  EXPECT_EQ(seen, std::vector<std::string>{own});
}

struct ThrowingHandlerCase {
  const char* event;
  std::int32_t throwAt;  // for OnFoundMatch: the call that throws
  Keys listAfter;
  std::int32_t indexAfter;
  TMatchPos posAfter;
};

// A handler's exception passes out unchanged and ends findFirst where it was
// raised; the list is replaced only after the last OnFoundMatch.
TEST_F(ComponentTest, AHandlerThatThrowsEndsFindFirstThere) {
  const Keys previous{"1;1", "2;1", "3;1", "4;1"};
  // The rows show the order inside findFirst. Before OnBeforeFindFirst returns nothing has
  // changed; by the first OnFoundMatch the cursor is 0 and pos is {1, 0}, still beside the old
  // list; by OnAfterFindFirst the new list and its first match are in place.
  const ThrowingHandlerCase cases[] = {
      {"OnBeforeFindFirst", 0, previous, 3, {77, 88}},
      {"OnFoundMatch", 1, previous, 0, {1, 0}},
      {"OnFoundMatch", 2, previous, 0, {1, 0}},
      {"OnAfterFindFirst", 0, {"2;1", "4;1"}, 0, {2, 1}},
  };
  for (const ThrowingHandlerCase& c : cases) {
    SCOPED_TRACE(std::string(c.event) + " " + std::to_string(c.throwAt));
    // The findFirst that sets up the row would otherwise run the throwing handlers of the row
    // before.
    gleaner.OnBeforeFindFirst = nullptr;
    gleaner.OnFoundMatch = nullptr;
    gleaner.OnAfterFindFirst = nullptr;
    search("abcb", "?");
    gleaner.findLast(pos);
    gleaner.writePattern("b");
    // As a std::string it is compared by content; two const char pointers would be compared by
    // address.
    const std::string event = c.event;
    gleaner.OnBeforeFindFirst = [&] {
      if (event == "OnBeforeFindFirst") throw std::runtime_error("handler");
    };
    gleaner.OnFoundMatch = [&](std::int32_t n) {
      if (event == "OnFoundMatch" && n == c.throwAt) throw std::runtime_error("handler");
    };
    bool afterRan = false;
    gleaner.OnAfterFindFirst = [&](std::int32_t) {
      afterRan = true;
      if (event == "OnAfterFindFirst") throw std::runtime_error("handler");
    };
    pos = {77, 88};

    EXPECT_THROW(gleaner.findFirst(pos), std::runtime_error);

    EXPECT_EQ(afterRan, event == "OnAfterFindFirst");
    EXPECT_EQ(keysOf(gleaner.matches()), c.listAfter);
    EXPECT_EQ(gleaner.matchIndex(), c.indexAfter);
    EXPECT_EQ(pos, c.posAfter);
    // The items were compiled before the first event, so a throwing handler leaves them in place
    // whichever event it was.
    EXPECT_TRUE(prepared());
  }
}

// OnBeforeFindFirst runs before the search, which then works on what the
// component holds: any change discards the compiled pattern, so nothing is
// found and the component is left unprepared.
TEST_F(ComponentTest, ChangesFromOnBeforeFindFirstApplyToTheSearch) {
  const std::function<void()> changes[] = {
      [&] { gleaner.writeText("bbb"); },
      [&] { gleaner.writePattern("a"); },
      [&] { gleaner.writeCaseSensitive(!gleaner.caseSensitive()); },
  };
  for (const auto& change : changes) {
    gleaner.OnBeforeFindFirst = nullptr;
    search("abab", "b");
    gleaner.OnBeforeFindFirst = change;
    // The compile step lies behind the event and is not repeated. "bbb" would hold three matches
    // of "b", yet the search runs with no items and lists none; a further findFirst is needed to
    // search with the new value.
    EXPECT_FALSE(gleaner.findFirst(pos));
    EXPECT_TRUE(gleaner.matches().empty());
    EXPECT_EQ(pos, (TMatchPos{1, 0}));
    EXPECT_FALSE(prepared());
  }
}

// Only the search's own lack of memory becomes "too many matches"; a
// handler's std::bad_alloc is a handler error like any other.
TEST_F(ComponentTest, AHandlersBadAllocPassesUnchanged) {
  search("aaaa", "a");
  gleaner.OnFoundMatch = [](std::int32_t n) {
    // Thrown from the second call, in the middle of the running search, where it could be mistaken
    // for the search's own lack of memory.
    if (n == 2) throw std::bad_alloc();
  };
  EXPECT_THROW(gleaner.findFirst(pos), std::bad_alloc);
  EXPECT_EQ(keysOf(gleaner.matches()), (Keys{"1;1", "2;1", "3;1", "4;1"}));
}

TEST_F(ComponentTest, TooManyMatchesKeepsThePreviousListCursorAndPos) {
  search("aaaa", "a");
  gleaner.findNext(pos);
  // "?" has four matches here. Two are announced, the third goes past the limit and ends the
  // search, so OnAfterFindFirst is not raised.
  gleaner.writeMatchLimit(2);
  gleaner.writePattern("?");
  log.clear();
  try {
    gleaner.findFirst(pos);
    FAIL() << "no error";
  } catch (const EGleaner& e) {
    EXPECT_STREQ(e.what(), "TGleaner.findFirst: too many matches");
  }
  EXPECT_EQ(log, (EventLog{"OnBeforeFindFirst", "OnFoundMatch 1", "OnFoundMatch 2"}));
  EXPECT_EQ(keysOf(gleaner.matches()), (Keys{"1;1", "2;1", "3;1", "4;1"}));
  // Cursor and pos are as they were before the call, whereas an exception from an OnFoundMatch
  // handler leaves them at 0 and {1, 0}.
  EXPECT_EQ(gleaner.matchIndex(), 1);
  EXPECT_EQ(pos, (TMatchPos{2, 1}));
  // Still prepared: navigation goes on over the previous list.
  EXPECT_TRUE(gleaner.findNext(pos));
  EXPECT_EQ(pos, (TMatchPos{3, 1}));
}

TEST_F(ComponentTest, MatchLimitIsTheLargestCountAllowed) {
  gleaner.writeMatchLimit(4);
  EXPECT_TRUE(search("aaaa", "?"));
  EXPECT_EQ(gleaner.matches().size(), 4u);

  // A limit of 0 still allows a search that finds nothing; the first match is already one too
  // many. Negative limits are stored as 0.
  gleaner.writeMatchLimit(0);
  EXPECT_FALSE(search("aaaa", "z"));
  gleaner.writePattern("a");
  EXPECT_THROW(gleaner.findFirst(pos), EGleaner);

  gleaner.writeMatchLimit(-3);
  EXPECT_EQ(gleaner.matchLimit(), 0);
  gleaner.writeMatchLimit(2147483647);
  EXPECT_TRUE(gleaner.findFirst(pos));
}

TEST(ComponentOwnershipTest, AnOwnerDeletesItsGleaner) {
  auto* owner = new TComponent(nullptr);
  bool destroyed = false;
  auto* gleaner = new testing::RecordingGleaner(owner, &destroyed);
  EXPECT_EQ(gleaner->owner(), owner);
  EXPECT_EQ(owner->componentCount(), 1);
  // Deletes the gleaner with it, so the test must not delete or use that pointer again.
  delete owner;
  EXPECT_TRUE(destroyed);
}

TEST(ComponentOwnershipTest, AGleanerDeletedFirstLeavesItsOwner) {
  TComponent owner(nullptr);
  bool destroyed = false;
  auto* gleaner = new testing::RecordingGleaner(&owner, &destroyed);
  // The gleaner has to take itself off the owner's list here. The owner deletes what it still
  // holds when it goes out of scope, which would be a second delete.
  delete gleaner;
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(owner.componentCount(), 0);
}

TEST(ComponentOwnershipTest, TheGleanerOwnsOneCompiledPatternThatOwnsItsItems) {
  TGleaner gleaner(nullptr);
  EXPECT_EQ(gleaner.componentCount(), 1);
  EXPECT_EQ(gleaner.compiledPattern().owner(), &gleaner);
  const TPattern* compiled = &gleaner.compiledPattern();
  gleaner.writeText("abc");
  gleaner.writePattern("a?c");
  TMatchPos pos;
  gleaner.findFirst(pos);
  // A reference from compiledPattern() therefore stays valid across searches and findClose for as
  // long as the gleaner lives. The items inside do not: the three of "a?c" are gone after
  // findClose.
  EXPECT_EQ(&gleaner.compiledPattern(), compiled);  // emptied, never replaced
  EXPECT_EQ(gleaner.compiledPattern().componentCount(), 3);
  gleaner.findClose();
  EXPECT_EQ(gleaner.compiledPattern().componentCount(), 0);
  EXPECT_EQ(&gleaner.compiledPattern(), compiled);
}

}  // namespace
}  // namespace gleaner
