// The search of a stream whose matches may run to any length: what comes is
// kept in a temporary file and searched again and again as it grows, and a
// match goes out as soon as it is final, which is as soon as no earlier
// start may still have a match to come (matches go out by start, then
// length). Only the bytes from the earliest start still open on are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include <gleaner/UGleaner.h>

#include "MatchSink.h"
#include "Output.h"
#include "Search.h"
#include "search/OpenStarts.h"

namespace findall {

// Hands each match with its pattern's number (0 where there is one pattern)
// to the visitor, which returns false to stop.
using MatchVisit = std::function<bool(const gleaner::Match&, std::size_t pattern)>;

struct StreamPatterns {
  const gleaner::detail::OpenStarts& open;
  // Hands the matches of `text` to `visit` in order: by offset, length,
  // then pattern.
  std::function<void(std::string_view text, const MatchVisit& visit)> forEach;
  // The bytes a match's end needs after it before it is final: those -w and
  // -x read, the LF of CR LF.
  std::size_t reach = 0;
  // A UTF-8 text: a character cut at the end of what has come is no
  // character yet, and no match may end at or past it.
  bool utf8 = false;
};

// `anyOrder`: the sink takes any matches (-q, -l, -L, -c -m), so every
// match that ends in what has come counts, whatever starts are open; the
// whole stream is then kept. Returns the bytes read. Throws InputError.
std::uint64_t searchSettled(const StreamPatterns& patterns, int fd, Output& out, ProgressBase& progress,
                            MatchSink& sink, bool anyOrder);

}  // namespace findall
