// Counts a plan's matches without listing them. A start goes through an
// automaton whose states are the sets of pattern positions it has reached,
// made as the text asks for them; starts in the same state have the same
// future, so they go on as one group with a count of starts. A text costs
// its length times the groups alive, however many matches it holds: the
// way to count a pattern whose matches grow with the square of the text.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engines/Engine.h"
#include "plan/SearchPlan.h"

namespace gleaner::detail {

class CharacterClasses;

// The bounds of a count, set small by the tests to reach every path.
struct CountTuning {
  // Automaton states one thread makes before the count gives up.
  std::size_t maxStates = 4096;
  // Configurations (the states of the groups alive at once) one thread
  // makes before the count gives up.
  std::size_t maxConfigs = std::size_t{1} << 16;
  // Bytes one table look-up takes at most (1, 2 or 4), where the byte
  // classes are few enough for the wider tables.
  unsigned widestStep = 4;
  // Bytes a piece of the text holds at least when the count runs on
  // several threads.
  std::size_t pieceBytes = std::size_t{1} << 20;
  // Every this many bytes a piece notes its groups, so that the groups
  // coming in from the pieces before can take the rest of their way from
  // the note once they meet one of them.
  std::size_t noteBytes = std::size_t{32} << 10;
  // A plan with character steps counts over class bytes: ASCII characters
  // keep their own where the characters beyond form at most this many
  // classes (CharacterClasses.h).
  unsigned classesBeyondAscii = 128;
};

class GroupCounter {
 public:
  // Null when the plan has too many positions for the automaton. A plan
  // with character steps is counted over the classes of its characters
  // (CharacterClasses.h), and null where it has more than 256 of them.
  static std::unique_ptr<const GroupCounter> make(const SearchPlan& plan, const CountTuning& tuning = {});
  ~GroupCounter();

  // The steps that do more than move the groups on that a count may take:
  // `perByte` for each byte and `perMatch` for each match it has counted so
  // far, and `slack` beside. A step is a group a change walks over, some
  // 30 times a byte that only moves the groups on; a change that only adds
  // singles to groups or ends matches weighs a quarter step a group, and a
  // group stepped on its own (past the configurations) an eighth.
  struct Limits {
    double perByte;
    double perMatch;
    std::size_t slack;
    // Where the steps pass the above, what each start still alive makes up
    // for, as a match to come: early in a text whose matches come late,
    // such starts are many (all those in a loop over any byte), where joins
    // far more frequent than matches leave few.
    double perAlive = 0;
  };

  struct Context {
    WorkWatch* watch = nullptr;          // looked at once per MiB or more often
    const TaskRunner* tasks = nullptr;   // null: one thread
    // Told the starts each piece has counted; from any thread.
    std::function<void(std::size_t starts)> startsDone;
    // Null: the count goes on whatever its steps cost, as they cost the
    // text at most (docs/group-count.md). A caller that knows what listing
    // would cost may give a bound past which the count gives up.
    const Limits* limits = nullptr;
  };

  // The matches whose start lies in one of `starts` (ascending, disjoint),
  // or nothing when the automaton grows past the tuning's states or its
  // work past the context's limits. Past the configurations it goes on
  // group by group, on one thread (docs/group-count.md).
  // A count past SIZE_MAX is SIZE_MAX. Throws what the watch throws.
  std::optional<std::size_t> count(std::string_view text, const std::vector<StartRange>& starts,
                                   const Context& context) const;

  // The matches of each of `ranges` (ascending, disjoint) on its own, as a
  // list can be laid out from: a piece of the text for each range, walked
  // on the threads, whose groups are kept apart from those of the others
  // (beside the walk, a cost of the ranges squared times the states their
  // groups are in: meant for a list's chunks, not for many ranges).
  // Nothing where count() would give up.
  std::optional<std::vector<std::size_t>> countEach(std::string_view text, const std::vector<StartRange>& ranges,
                                                    const Context& context) const;

  // Matches per byte that a count of the whole text would find, guessed
  // from its first `probeBytes` alone: the matches there, and the starts
  // alive at its end meeting match ends at the pace seen there (so that
  // a count of matches growing with the square of the text shows); 0 where
  // the probe gives up. With `around`, the density a caller decides at, the
  // probe ends sooner (after 64 KiB, 128, ...) once it has seen some matches
  // and its guess lies well below or well above that. `stepsPerMatch` gets
  // the steps that did more than move the groups on (weighed as Limits
  // weighs them) per match the probe counted: what the count costs beside
  // what listing the same matches would. `wholeSize`, where not 0, is the
  // length of the text `text` begins, to project over.
  double projectedDensity(std::string_view text, std::size_t probeBytes, const Context& context,
                          double around = 0, double* stepsPerMatch = nullptr, std::size_t wholeSize = 0) const;

  struct Shape;
  class Automaton;

 private:
  explicit GroupCounter(std::unique_ptr<const Shape> shape);
  std::unique_ptr<const Shape> shape_;
  std::unique_ptr<const CharacterClasses> classes_;  // a character plan's: shape_ is null
};

}  // namespace gleaner::detail
