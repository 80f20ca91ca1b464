// Every size at which the search strategy changes course, in one value, so
// that a test can set them small and reach every path on a short text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gleaner::detail {

struct EngineTuning {
  // Matches of at most this many bytes: the span engine's walk from a start
  // never passes them, so it runs in linear time.
  std::int64_t shortMatch = 64;
  // Windows of at most this many bytes are searched by the span engine,
  // larger ones through their own live positions.
  std::size_t smallWindow = 256;
  // Working memory beside the text that live positions may take; past it a
  // text is searched block by block.
  std::size_t memoryCap = std::size_t{256} << 20;
  // Windows pay while their cost stays below this share of the cost of the
  // whole text's live positions.
  double windowShare = 1.0;
  // The starts of one block whose live positions are built at once, where
  // the whole text's would pass the memory cap; 0 picks it from the cap.
  std::size_t blockSize = 0;
  // Bytes one task of a preparation scans for the required literal.
  std::size_t chunkSize = std::size_t{4} << 20;
  // A text whose required literal windows could take tries the span engine
  // first, which needs no preparation, within a limit counted in bytes of
  // vector scanning (the other costs weighed by their time): `spanShare`
  // for each byte of starts it passes and `spanSlack` beside, less, for
  // each start it tries, `spanStartCharge` and `spanStepCharge` for each of
  // the pattern's steps, and `spanScanCharge` for each scan beside its
  // bytes. Past that, the starts left, and the runs that begin later, go to
  // the choice above. A share of 0 goes there at once, and so does a
  // pattern whose start filter passes more than e^spanRarity (some 200)
  // times as often as its literal occurs in typical text: its windows are
  // the cheaper way. A pattern whose start filter decides every match (one
  // length, each byte it needs tested) runs on the span engine at once
  // unless the share is 0.
  double spanShare = 12;
  double spanRarity = 5.3;
  double spanStartCharge = 1000;
  double spanScanCharge = 300;
  double spanStepCharge = 20;
  double spanSlack = 40000;
};

}  // namespace gleaner::detail
