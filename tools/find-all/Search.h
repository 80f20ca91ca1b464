// The search of one input, its matches handed to a MatchSink with exact
// positions. Patterns whose matches have a bounded length run in windows:
// over a mapping, so that passed pages can be given back; over a stream, so
// that memory stays bounded and each match goes out as soon as it is final.
#pragma once

#include <cstddef>
#include <cstdint>

#include <gleaner/UGleaner.h>

#include "Input.h"
#include "MatchSink.h"
#include "Output.h"

namespace findall {

// Where the Matcher's progress calls, which count from the start of the text
// searched, are placed in the whole input.
struct ProgressBase {
  std::size_t offset = 0;
};

struct SearchContext {
  const gleaner::Matcher& matcher;
  bool withinLines;  // a match's end needs the byte after it (CR LF)
  Output& out;
  ProgressBase& progress;
};

// Searches a mapped input whose first byte lies at `base` of the whole
// input; returns the bytes searched.
std::uint64_t searchMapped(const SearchContext& context, Input& input, std::uint64_t base, MatchSink& sink);

// Reads and searches a stream; returns the bytes read. Throws InputError.
std::uint64_t searchStream(const SearchContext& context, Input& input, MatchSink& sink);

}  // namespace findall
