// The engine seam: an engine runs a search plan over a text and hands every
// distinct match to a receiver, by start, then length. Several engines run
// the same plan side by side; the tests compare them.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <string_view>

#include "plan/SearchPlan.h"

namespace gleaner::detail {

// Receives the matches of one run in ascending order of start, then length.
class MatchReceiver {
 public:
  // The matches at 0-based `offset` with every length from `firstLength` to
  // `lastLength` (both included, first >= 1), in that order. Returns false to
  // stop the run. May throw; the exception ends the run and passes out.
  virtual bool onMatches(std::size_t offset, std::size_t firstLength, std::size_t lastLength) = 0;

 protected:
  ~MatchReceiver() = default;
};

// The starts a run reports: offsets in [begin, end).
struct StartRange {
  std::size_t begin = 0;
  std::size_t end = std::numeric_limits<std::size_t>::max();
};

// One text prepared for one plan; any number of threads may run it at once,
// each over its own range of starts.
class PreparedText {
 public:
  virtual ~PreparedText() = default;
  virtual void run(MatchReceiver& receiver, StartRange starts = {}) const = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;

  // Prepares `text` (which must outlive the result) for runs over ranges of
  // starts. Throws std::bad_alloc when its working memory is not available.
  virtual std::unique_ptr<const PreparedText> prepare(std::string_view text) const = 0;

  // Every match in `text` whose start lies in `starts`.
  void run(std::string_view text, MatchReceiver& receiver, StartRange starts = {}) const {
    prepare(text)->run(receiver, starts);
  }

  const SearchPlan& plan() const noexcept { return *plan_; }

 protected:
  explicit Engine(std::shared_ptr<const SearchPlan> plan) : plan_(std::move(plan)) {}
  std::shared_ptr<const SearchPlan> plan_;
};

enum class EngineKind {
  linear,  // work follows text + matches; the default
  span,    // per-start spans of reachable lengths: polynomial, small memory
};

std::unique_ptr<const Engine> makeEngine(std::shared_ptr<const SearchPlan> plan,
                                         EngineKind kind = EngineKind::linear);

}  // namespace gleaner::detail
