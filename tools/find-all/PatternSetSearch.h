// The search of one input for several patterns at once by a MatcherSet, each
// match handed to the sink with its pattern's number: a mapped input whole;
// a stream as it comes, each match handed on once it is final (a count
// alone reads the stream to its end first).
#pragma once

#include <cstddef>
#include <cstdint>

#include <gleaner/UGleaner.h>

#include "Input.h"
#include "MatchSink.h"
#include "Output.h"
#include "Search.h"

namespace findall {

struct SetContext {
  const gleaner::MatcherSet& set;
  Output& out;
  ProgressBase& progress;
  std::size_t boundsReach;  // the bytes -w or -x read after a match (0 without them)
};

// Returns the bytes searched. Throws InputError.
std::uint64_t searchWithSet(const SetContext& context, Input& input, MatchSink& sink);

}  // namespace findall
