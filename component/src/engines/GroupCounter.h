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
  // Group steps the count may take per byte of text, and `stepSlack`
  // beside, before it gives up: many starts alive at once in distinct
  // states are cheaper listed.
  std::size_t stepsPerByte = 16;
  std::size_t stepSlack = std::size_t{1} << 20;
  // Bytes a piece of the text holds at least when the count runs on
  // several threads.
  std::size_t pieceBytes = std::size_t{4} << 20;
  // Every this many bytes a piece notes its groups, so that the groups
  // coming in from the pieces before can take the rest of their way from
  // the note once they meet one of them.
  std::size_t noteBytes = 4096;
};

class GroupCounter {
 public:
  // Null when the plan has too many positions for the automaton.
  static std::unique_ptr<const GroupCounter> make(const SearchPlan& plan, const CountTuning& tuning = {});
  ~GroupCounter();

  struct Context {
    WorkWatch* watch = nullptr;          // looked at once per MiB or more often
    const TaskRunner* tasks = nullptr;   // null: one thread
    // Told the starts each piece has counted; from any thread.
    std::function<void(std::size_t starts)> startsDone;
  };

  // The matches whose start lies in one of `starts` (ascending, disjoint),
  // or nothing when the automaton or its work passes the tuning's bounds.
  // A count past SIZE_MAX is SIZE_MAX. Throws what the watch throws.
  std::optional<std::size_t> count(std::string_view text, const std::vector<StartRange>& starts,
                                   const Context& context) const;

  struct Shape;
  class Automaton;

 private:
  explicit GroupCounter(std::unique_ptr<const Shape> shape);
  std::unique_ptr<const Shape> shape_;
};

}  // namespace gleaner::detail
