// The search of one input for several patterns at once: the whole input in
// memory (mapped, or a stream read to its end), searched by a MatcherSet,
// each match handed to the sink with its pattern's number.
#pragma once

#include <cstdint>

#include <gleaner/UGleaner.h>

#include "Input.h"
#include "MatchSink.h"

namespace findall {

// Returns the bytes searched. Throws InputError.
std::uint64_t searchWithSet(const gleaner::MatcherSet& set, Input& input, MatchSink& sink);

}  // namespace findall
