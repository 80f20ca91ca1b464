// The choices of a pattern set's search: which patterns the one pass over
// the text finds by a key (a few fixed bytes at the start of every match)
// and which run alone on their own Matcher, how far a verification may go
// before its pattern is handed to its own engine, and how the starts are
// split into chunks.
#pragma once

#include <cstddef>

#include "plan/EngineTuning.h"
#include "engines/span/SpanEngine.h"

namespace gleaner::detail {

// A key is 4 or 3 neighbouring positions of a pattern's leading fixed steps.
// Each position may take a few byte values (as the text's bytes are folded
// for the scan), and the key all their combinations, up to these.
inline constexpr std::size_t kMostKeyValuesAPosition = 4;
inline constexpr std::size_t kMostKeyValues = 16;

// A key is worth its place in the scan where its bytes occur together at
// most this often in typical text (logged, as Literal::commonness): some 1
// in 150 bytes. Each of its occurrences costs a look-up and a head test,
// and its values crowd the bitmap for every other key; a pattern alone
// costs a pass of its own. With keys of 3 bytes, -6 left 32 of the bench's
// 1,000 patterns alone (412 ms over 64 MiB against 319 at -5); with keys
// of 4, one of them perhaps a hole, -5 and -6 take the same.
inline constexpr double kMostKeyCommonness = -5.0;

// The bits of a key table, a power of two: this many a key, within these
// bounds (2^16 bits is 8 KiB, 2^22 512 KiB). A sparse bitmap turns most
// positions away at its first look: at 64 bits a key three in four hits of
// the bench's 100 patterns (then of 3-byte keys) were collisions, and 100
// patterns over 64 MiB took 94 ms; at 512, 59 ms. With 4-byte keys, 1,000
// patterns (19,000 entries, holes widened) take 141 ms within 2^21 bits,
// 124 within 2^22.
inline constexpr std::size_t kKeyTableBitsAKey = 512;
inline constexpr unsigned kLeastKeyTableLog = 16;
inline constexpr unsigned kMostKeyTableLog = 22;
// 3-byte keys join the 4-byte table, once for each fourth byte, while that
// makes at most this many entries: the scan then probes one table.
inline constexpr std::size_t kMostWidenedKeyEntries = std::size_t{1} << 14;

// The verification of a pattern at its candidates, counted as the span
// engine's try counts its work (EngineTuning): spanShare for each byte of
// starts the pass moves over, spanSlack beside it in each chunk. A pattern
// that would pass it is handed, for the rest of the chunk's starts, to its
// own Matcher's engine: no placement of its candidates makes the pass
// quadratic.
SpanEngine::WorkLimit setVerifyLimit(const EngineTuning& tuning = {});

// Starts a chunk of a count or a list takes: at least 256 KiB, no more than
// 8 chunks a thread nor fewer than `text / 64`; a cursor takes 64 KiB at a
// time so that its buffer stays small.
std::size_t setChunkStarts(std::size_t textSize, unsigned threads);
inline constexpr std::size_t kSetCursorChunk = std::size_t{64} << 10;

}  // namespace gleaner::detail
