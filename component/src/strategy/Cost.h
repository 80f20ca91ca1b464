// The one unit every way of searching states its cost in, and what a text
// has shown of itself when the planner asks: the planner compares the ways
// by these alone, never by their internals.
#pragma once

#include <cstddef>
#include <limits>

namespace gleaner::detail {

// Bytes of vector scanning: what a pass of a byte test over a byte costs.
// The other costs (a start walked, a window made, a live position built)
// are weighed in it by their measured time.
using ScanCost = double;
inline constexpr ScanCost kNoBound = std::numeric_limits<ScanCost>::infinity();

// What the planner knows of a text when it asks: its length, and what the
// ways that ran on it before found (where one gave up and handed the rest
// on). Where nothing was measured the plan's priors for typical text stand.
struct TextShape {
  std::size_t length = 0;
  // The first start not searched yet: a way asked after another gave up
  // is asked for the rest of the text.
  std::size_t from = 0;
  // Starts the span engine's filter passed per byte of the starts it
  // looked at before it gave up; negative where nothing was measured.
  double startsPerByte = -1;
  // Candidates of the required literal per byte (its occurrences, or a
  // necessary part of a long one), in the bytes a try looked at or, from
  // the windows that gave up, at least; negative where nothing was measured.
  double literalsPerByte = -1;
  // Matches per byte the group count's probe projects for the whole text,
  // and the group steps a match it took; negative where not probed.
  double matchesPerByte = -1;
  double groupStepsPerMatch = -1;

  std::size_t left() const noexcept { return length - from; }
  bool measured() const noexcept { return startsPerByte >= 0 || literalsPerByte >= 0; }
};

// A way's answer to "what would you cost on this text?".
struct Offer {
  // What a search of the starts left would cost.
  ScanCost estimate = 0;
  // A try gives up once its work passes `bound` (or, found out during its
  // preparation, once it knows it would) and hands the starts left to the
  // next way; a sure way runs to the end, its bound kNoBound.
  ScanCost bound = kNoBound;
  // One pass over the starts however many match: nothing costs less, and
  // no try is worth its risk beside it.
  bool onePass = false;
  bool tries() const noexcept { return bound != kNoBound; }
};

}  // namespace gleaner::detail
