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
  std::size_t boundsReach;  // the bytes -w or -x read after a match (0 without them)
};

// Searches a mapped input whose first byte lies at `base` of the whole
// input; returns the bytes searched.
std::uint64_t searchMapped(const SearchContext& context, Input& input, std::uint64_t base, MatchSink& sink);

// Reads and searches a stream; returns the bytes read. Throws InputError.
std::uint64_t searchStream(const SearchContext& context, Input& input, MatchSink& sink);

// Reads from `fd` into buffer[filled, capacity): with `wait`, waits for the
// first bytes; then takes what comes at once (or within a moment, while
// little has come). Returns false at the end of the stream. Throws InputError.
bool readAvailable(int fd, char* buffer, std::size_t& filled, std::size_t capacity, bool wait);

}  // namespace findall
