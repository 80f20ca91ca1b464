// findPrev, findNext and findLast: how they move the cursor, what they write
// and raise, and how they fail.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "GleanerEvents.h"

namespace gleaner {
namespace {

using testing::entry;
using testing::EventLog;

// Runs findPrev, findNext and findLast through one table, so that the same checks of return value,
// events, pos and matchIndex apply to each. A search prepares the component and leaves the log
// empty; a step then makes one move from a cleared log and a marker position, and the test
// compares what the move left behind. Each row supplies the method to call and the event name and
// error text expected of it. Events carry the cursor 1-based while matchIndex is 0-based: index 1
// is logged as 2.
struct Navigation {
  const char* name;  // the event name without "OnBefore" / "OnAfter"
  bool (TGleaner::*move)(TMatchPos&);
  const char* notPrepared;
};

const Navigation kPrev{"FindPrev", &TGleaner::findPrev,
                       "TGleaner.findPrev: You first have to call the method findFirst"};
const Navigation kNext{"FindNext", &TGleaner::findNext,
                       "TGleaner.findNext: You first have to call the method findFirst"};
const Navigation kLast{"FindLast", &TGleaner::findLast,
                       "TGleaner.findLast: You first have to call the method findFirst"};
const Navigation kNavigations[] = {kPrev, kNext, kLast};

// No search here can yield this position, as the texts have at most four characters. A pos that
// still equals it was therefore not written.
const TMatchPos kUntouched{77, 88};

// The two events of one step.
EventLog events(const Navigation& nav, std::int32_t before, std::int32_t after) {
  // For kNext with 1 and 2 this gives OnBeforeFindNext with 1, then OnAfterFindNext with 2.
  // Comparing the whole log also catches a missing, extra or misplaced event.
  return {entry(("OnBefore" + std::string(nav.name)).c_str(), before),
          entry(("OnAfter" + std::string(nav.name)).c_str(), after)};
}

class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() { testing::logEvents(gleaner, log); }

  void search(const std::string& text, const std::string& pattern) {
    gleaner.writeText(text);
    gleaner.writePattern(pattern);
    gleaner.findFirst(pos);
    log.clear();
  }

  // One step from a fresh log, with `pos` set to kUntouched first.
  bool step(const Navigation& nav) {
    log.clear();
    pos = kUntouched;
    // An exception passes straight through, so a test can still inspect log and pos as they stood
    // at the throw.
    return (gleaner.*nav.move)(pos);
  }

  TGleaner gleaner{nullptr};
  EventLog log;
  TMatchPos pos;
};

TEST_F(NavigationTest, WithOneMatchNothingMoves) {
  search("abc", "b");
  for (const Navigation& nav : kNavigations) {
    SCOPED_TRACE(nav.name);
    EXPECT_FALSE(step(nav));
    // Both events come even though the cursor stays put, and they carry the same number.
    EXPECT_EQ(log, events(nav, 1, 1));
    EXPECT_EQ(pos, kUntouched);
    EXPECT_EQ(gleaner.matchIndex(), 0);
  }
}

struct Step {
  const Navigation* nav;
  bool moved;
  std::int32_t before;
  std::int32_t after;
  TMatchPos pos;  // kUntouched where the step does not write it
};

TEST_F(NavigationTest, StepsThroughThreeMatchesWithoutWrapping) {
  search("abc", "?");
  // The rows form one continuous walk: each starts where the one before ended, so its before
  // equals the previous after. Inserting or reordering a row changes what the later ones must
  // expect.
  const Step steps[] = {
      {&kPrev, false, 1, 1, kUntouched},  // on the first entry
      {&kNext, true, 1, 2, {2, 1}},
      {&kLast, true, 2, 3, {3, 1}},
      {&kNext, false, 3, 3, kUntouched},
      {&kLast, false, 3, 3, kUntouched},
      {&kPrev, true, 3, 2, {2, 1}},
      {&kPrev, true, 2, 1, {1, 1}},
      {&kLast, true, 1, 3, {3, 1}},
  };
  int number = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(++number) + ", " + s.nav->name);
    EXPECT_EQ(step(*s.nav), s.moved);
    EXPECT_EQ(log, events(*s.nav, s.before, s.after));
    EXPECT_EQ(pos, s.pos);
    EXPECT_EQ(gleaner.matchIndex() + 1, s.after);
  }
}

TEST_F(NavigationTest, PreparedWithAnEmptyListNothingMovesOrFails) {
  // An empty text and a pattern that occurs nowhere both leave the component prepared, but with no
  // matches.
  const std::pair<const char*, const char*> searches[] = {{"", "a"}, {"abc", "z"}};
  for (const auto& [text, pattern] : searches) {
    SCOPED_TRACE(std::string("text \"") + text + "\", pattern \"" + pattern + "\"");
    search(text, pattern);
    // Without a match findFirst still writes pos. The parentheses keep the macro from splitting
    // its arguments at the comma inside the braces.
    EXPECT_EQ(pos, (TMatchPos{1, 0}));
    for (const Navigation& nav : kNavigations) {
      SCOPED_TRACE(nav.name);
      EXPECT_FALSE(step(nav));
      EXPECT_EQ(log, events(nav, 1, 1));
      EXPECT_EQ(pos, kUntouched);
    }
  }
}

struct UnpreparedCase {
  const char* name;
  // Null means that no search is made at all, which is the state of a new component.
  std::function<void(TGleaner&)> reach;  // from a search with the cursor on entry 2
};

// Unprepared: each step fails with its own message before any event, and
// leaves the cursor and pos alone; findFirst with a valid pattern mends it.
TEST(NavigationFailureTest, UnpreparedStepsFailBeforeAnyEvent) {
  const UnpreparedCase cases[] = {
      {"new component", nullptr},
      {"findClose", [](TGleaner& g) { g.findClose(); }},
      {"empty pattern",
       [](TGleaner& g) {
         TMatchPos p;
         g.writePattern("");
         g.findFirst(p);
       }},
      {"text change", [](TGleaner& g) { g.writeText("abcd"); }},
      {"pattern change", [](TGleaner& g) { g.writePattern("b"); }},
      {"caseSensitive change", [](TGleaner& g) { g.writeCaseSensitive(true); }},
      {"bad first item",
       [](TGleaner& g) {
         TMatchPos p;
         // The bad item comes first here. Behind a good item, as in "?*[!,]", the failing
         // findFirst leaves the component prepared instead.
         g.writePattern("*[!,]?");
         EXPECT_THROW(g.findFirst(p), EGleaner);
       }},
  };
  for (const UnpreparedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGleaner gleaner(nullptr);
    EventLog log;
    TMatchPos pos;
    if (c.reach) {
      gleaner.writeText("abc");
      gleaner.writePattern("?");
      gleaner.findFirst(pos);
      gleaner.findNext(pos);
      c.reach(gleaner);
    }
    // Read after reach has run, so the test only requires that failing steps keep the cursor,
    // wherever reach left it.
    const std::int32_t index = gleaner.matchIndex();
    // Attached only now, so events from the setup stay out of the log. It must then remain empty
    // through all three failing steps.
    testing::logEvents(gleaner, log);
    for (const Navigation& nav : kNavigations) {
      SCOPED_TRACE(nav.name);
      pos = kUntouched;
      try {
        (gleaner.*nav.move)(pos);
        ADD_FAILURE() << "no error";
      } catch (const EGleaner& e) {
        EXPECT_STREQ(e.what(), nav.notPrepared);
      }
      EXPECT_TRUE(log.empty());
      EXPECT_EQ(pos, kUntouched);
      EXPECT_EQ(gleaner.matchIndex(), index);
    }

    gleaner.writeText("abc");
    gleaner.writePattern("?");
    EXPECT_TRUE(gleaner.findFirst(pos));
    log.clear();
    EXPECT_TRUE(gleaner.findNext(pos));
    // The new search put the cursor back on the first entry, so this step goes from 1 to 2.
    EXPECT_EQ(log, events(kNext, 1, 2));
    EXPECT_EQ(pos, (TMatchPos{2, 1}));
  }
}

// The failed findFirst changes neither list nor cursor: findNext had reached entry 2 of "abcd",
// and the next step goes on from 2 to 3.
TEST_F(NavigationTest, BadLaterItemKeepsTheStepsOnThePreviousList) {
  search("abcd", "?");
  gleaner.findNext(pos);
  gleaner.writePattern("?*[!,]");
  EXPECT_THROW(gleaner.findFirst(pos), EGleaner);

  EXPECT_TRUE(step(kNext));
  EXPECT_EQ(log, events(kNext, 2, 3));
  EXPECT_EQ(pos, (TMatchPos{3, 1}));
  EXPECT_TRUE(step(kLast));
  EXPECT_EQ(log, events(kLast, 3, 4));
  EXPECT_EQ(pos, (TMatchPos{4, 1}));
  EXPECT_TRUE(step(kPrev));
  EXPECT_EQ(log, events(kPrev, 4, 3));
  EXPECT_EQ(pos, (TMatchPos{3, 1}));
}

// findClose empties the list under the cursor; a findFirst that stops at a
// bad later item prepares the component again over that empty list.
TEST_F(NavigationTest, PrevOutsideAnEmptiedListFailsWithTheListError) {
  // Were EListError derived from EGleaner, a handler for EGleaner would also catch it and the two
  // failures could not be told apart.
  static_assert(!std::is_base_of_v<EGleaner, EListError>);
  search("abc", "?");
  gleaner.findLast(pos);
  gleaner.findClose();
  gleaner.writePattern("?*[!,]");
  EXPECT_THROW(gleaner.findFirst(pos), EGleaner);
  // The cursor still has the index of the third match although the list is now empty. The steps
  // below depend on this start, hence the fatal check.
  ASSERT_EQ(gleaner.matchIndex(), 2);

  for (const Navigation* nav : {&kNext, &kLast}) {
    SCOPED_TRACE(nav->name);
    EXPECT_FALSE(step(*nav));
    EXPECT_EQ(log, events(*nav, 3, 3));
    EXPECT_EQ(pos, kUntouched);
  }
  // findPrev lowers the cursor before it reads the entry, and the failed read does not restore it.
  // From index 2 it fails on entry 1, then from index 1 on entry 0. The before-event shows the old
  // cursor 1-based, hence read + 2: 3, then 2. No after-event follows.
  for (const std::int32_t read : {1, 0}) {
    SCOPED_TRACE("reading entry " + std::to_string(read));
    try {
      step(kPrev);
      ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(read) + ")");
    }
    EXPECT_EQ(log, EventLog{entry("OnBeforeFindPrev", read + 2)});
    EXPECT_EQ(pos, kUntouched);
    EXPECT_EQ(gleaner.matchIndex(), read);
  }
  // At index 0 there is nothing to step back to, so the list is not read and the step ends
  // normally.
  EXPECT_FALSE(step(kPrev));
  EXPECT_EQ(log, events(kPrev, 1, 1));
}

// A handler's exception ends the step where it was raised.
TEST_F(NavigationTest, AHandlerThatThrowsEndsTheStepThere) {
  struct Expected {
    const Navigation* nav;
    // 0-based, as matchIndex gives it. Each case starts from index 1, the middle of three matches,
    // so every step has somewhere to move.
    std::int32_t indexAfterMove;
    TMatchPos posAfterMove;
  };
  const Expected cases[] = {
      {&kPrev, 0, {1, 1}}, {&kNext, 2, {3, 1}}, {&kLast, 2, {3, 1}}};
  for (const Expected& c : cases) {
    for (const bool inBefore : {true, false}) {
      SCOPED_TRACE(std::string(c.nav->name) + (inBefore ? ", before-event" : ", after-event"));
      // Handlers left from the previous round would otherwise throw during the findNext of the
      // setup. This also removes the fixture's logging, which this test does not use.
      gleaner.OnBeforeFindPrev = gleaner.OnBeforeFindNext = gleaner.OnBeforeFindLast = nullptr;
      gleaner.OnAfterFindPrev = gleaner.OnAfterFindNext = gleaner.OnAfterFindLast = nullptr;
      search("abc", "?");
      gleaner.findNext(pos);
      const auto thrower = [](std::int32_t) { throw std::runtime_error("handler"); };
      if (inBefore)
        gleaner.OnBeforeFindPrev = gleaner.OnBeforeFindNext = gleaner.OnBeforeFindLast = thrower;
      else
        gleaner.OnAfterFindPrev = gleaner.OnAfterFindNext = gleaner.OnAfterFindLast = thrower;

      EXPECT_THROW(step(*c.nav), std::runtime_error);

      // A throw before the move leaves cursor and pos alone. By the time the after-event is raised
      // both are already updated, and the exception does not undo them.
      EXPECT_EQ(gleaner.matchIndex(), inBefore ? 1 : c.indexAfterMove);
      EXPECT_EQ(pos, inBefore ? kUntouched : c.posAfterMove);
    }
  }
}

}  // namespace
}  // namespace gleaner
