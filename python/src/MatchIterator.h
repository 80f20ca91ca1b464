// The lazy iterators of Matcher.finditer and MatcherSet.finditer: matches
// found in batches with the GIL released, handed to Python one at a time.
#pragma once

#include <pybind11/pybind11.h>

#include <gleaner/UGleaner.h>

#include <cstddef>
#include <exception>
#include <optional>
#include <stop_token>
#include <vector>

#include "ByteView.h"

namespace gleaner::python {

// What one searcher's walk yields: Match for a Matcher, SetMatch for a set.
template <class Searcher>
struct WalkOf;
template <>
struct WalkOf<Matcher> {
  using Found = Match;
  using Range = MatchRange;
};
template <>
struct WalkOf<MatcherSet> {
  using Found = SetMatch;
  using Range = SetMatchRange;
};

template <class Searcher>
class LazyMatches {
 public:
  using Found = typename WalkOf<Searcher>::Found;

  // withText: each match comes with its text, (offset, length[, pattern], text).
  // `latin1`, when given, searches a str of one-byte characters in place;
  // latin1InPlace views such a str in place even without it (a set that
  // searches nothing).
  LazyMatches(const Searcher& searcher, const Searcher* latin1, pybind11::handle text, TextKind kind,
              bool latin1InPlace, bool withText);

  // The next match; raises StopIteration at the end.
  pybind11::tuple next();

 private:
  void fillBatch();
  void finish();

  Searcher searcher_;  // a copy shares the compiled pattern or set
  std::optional<ByteView> text_;  // released at the end, so the owner can resize it again
  bool withText_;
  std::stop_source stop_;  // the walk's own: Ctrl-C during one batch ends the walk
  std::optional<typename WalkOf<Searcher>::Range::iterator> cursor_;
  std::vector<Found> batch_;
  std::size_t taken_ = 0;
  std::size_t batchSize_ = 16;  // small first, so next() on a huge text answers soon
  std::exception_ptr failure_;  // raised once the matches before it are handed out
  bool done_ = false;
  bool busy_ = false;  // a batch is being found by some thread
};

using MatchIterator = LazyMatches<Matcher>;
using SetMatchIterator = LazyMatches<MatcherSet>;

void bindMatchIterator(pybind11::module_& module);
void bindSetMatchIterator(pybind11::module_& module);

}  // namespace gleaner::python
