// The choices of a pattern set's search: which patterns the one pass over
// the text finds by a key (a few fixed bytes at the start of every match)
// and which run alone on their own Matcher, how far a verification may go
// before its pattern is handed to its own engine, and how the starts are
// split into chunks.
#pragma once

#include <cstddef>

#include "engines/span/SpanEngine.h"
#include "plan/EngineTuning.h"
#include "strategy/Cost.h"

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

// The one pass reads every position of the text once, some 0.5 ns a byte
// (its probe), and checks a candidate in some 14 ns; each pattern on its
// own engine scans the text with its start filter, 32 starts at once, some
// 0.04 ns a byte (1/16 in ScanCost, as its planner puts it), and verifies
// what the filter passes as the pass would. In ScanCost, then: the probe,
// a candidate, and the scan of one pattern on its own.
inline constexpr ScanCost kSetProbeCost = 0.8;
// A set of at most kMostTeddyKeys keyed patterns is scanned 32 positions at
// a time (TeddyFilter), where the machine has AVX2: its probe some 0.1 ns a
// byte.
inline constexpr std::size_t kMostTeddyKeys = 32;
inline constexpr ScanCost kTeddyProbeCost = 0.15;
inline constexpr ScanCost kSetCandidateCost = 22;
inline constexpr ScanCost kOwnScanCost = 1.0 / 16;
// Past this many keyed patterns the pass pays whatever their keys: their
// own scans cost 5 times its probe, and their filters pass the candidates
// the pass would check.
inline constexpr std::size_t kMostPatternsWeighed = 64;

// Whether the one pass over `keyed` patterns, whose keys give
// `candidatesPerByte` in all, costs less than their own engines' scans one
// after another: over 64 MiB of words, 10 of the bench's patterns take
// 34 ms in the pass and 25 one after another, 20 take 35 and 53.
bool onePassPays(std::size_t keyed, double candidatesPerByte, bool byTeddy) noexcept;

// For the tests of the pass: while one lives on a thread, the sets
// compiled there search every keyed pattern in the one pass, whatever the
// patterns would cost on their own; with `byKeyTable`, by the key table's
// scan however few they are.
class AlwaysOnePass {
 public:
  explicit AlwaysOnePass(bool byKeyTable = false) noexcept;
  ~AlwaysOnePass();
  AlwaysOnePass(const AlwaysOnePass&) = delete;
  AlwaysOnePass& operator=(const AlwaysOnePass&) = delete;
  static bool active() noexcept;
  static bool byKeyTable() noexcept;

 private:
  bool byKeyTable_;
};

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

// A pattern without a key whose start filter decides it (a fixed number
// of bytes, each of a set) joins the pass's group of such filters where
// its matches take at most this many bytes.
inline constexpr std::size_t kMostGroupedLength = 64;
// Such a pattern may also begin with a run of a set of bytes (`*[!,#32]ing`);
// where the run from a range's last start goes on past this many bytes, the
// range's tails would lie that far: its own engine takes the range.
inline constexpr std::size_t kMostRunPast = std::size_t{64} << 10;

// Starts of a range whose matches lie in ASCII text go to the pass over
// ASCII in stretches of at least this many, the rest to the pass over
// characters.
inline constexpr std::size_t kLeastAsciiStretch = 128;

// A list keeps the matches of its first pass while they are at most this
// many (24 MiB) and lists the chunks past that in a second pass, into the
// list made at its size.
inline constexpr std::size_t kSetKeptMatches = std::size_t{1} << 20;

}  // namespace gleaner::detail
