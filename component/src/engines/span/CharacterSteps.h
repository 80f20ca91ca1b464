// The span engine's walk for plans with character steps (UTF-8 mode): for
// each start, the positions reachable after each step, a character step
// decoding the text one character at a time. Byte steps stand for whole
// characters there, so every position a character step meets begins one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engines/Engine.h"
#include "engines/span/FixedCharacterBits.h"
#include "scan/ScanSet.h"

namespace gleaner::detail {

class CharacterSteps {
 public:
  explicit CharacterSteps(const SearchPlan& plan);

  // Every match in `text` whose start lies in `starts`; false when the
  // receiver stopped the search.
  bool search(std::string_view text, MatchReceiver& receiver, StartRange starts) const;

  // What a limited search may walk, in bytes: `left` now, `share` more for
  // each start it moves past, less `startCharge` for each start it tries.
  // Kept by the caller from one search to the next over the same text.
  struct Allowance {
    double left;
    double share;
    double startCharge;
    std::size_t startsTried = 0;
  };
  // Like search over a few starts (each tried, none filtered first), but
  // gives up at a start whose walk would take more than the allowance
  // leaves, having reported nothing of it: returns that start (starts.end
  // when none), or nullopt when the receiver stopped the search.
  std::optional<std::size_t> searchWithin(std::string_view text, MatchReceiver& receiver, StartRange starts,
                                          Allowance& allowance) const;

  // The text for runs over ranges of starts: the plain walk while it costs
  // a few bytes a start, else, from there on, the walk guided by the
  // positions from which the steps left can still complete (a backward
  // pass, a bit a byte and step), which never enters a position that leads
  // nowhere. Without room for those (more than `memoryCap` bytes), the
  // plain walk throughout.
  // `guidedAtOnce` (for the tests): the guided walk from the first start.
  std::unique_ptr<const PreparedText> prepare(std::string_view text, const PrepareContext& context,
                                              std::size_t memoryCap, bool guidedAtOnce = false) const;

 private:
  struct Step {
    std::int64_t count;     // characters or bytes; 0: any number
    std::int64_t minAfter;  // bytes the later steps need at least
    bool characters;
    bool takesAll;          // a character step that takes every character
    CodeSet codes;
    std::array<bool, 256> bytes;  // byte steps: the bytes that pass; character steps: the ASCII that does
    bool takes(char32_t code) const { return code < 128 ? bytes[code] : takesAll || codes.contains(code); }
  };
  class Run;
  class Prepared;
  using Bits = std::vector<std::uint64_t>;
  struct Guide {
    std::vector<Bits> alive;    // [k]: bit q where steps k.. can complete from position q
    std::vector<Bits> fails;    // [k], variable steps: where the run of step k ends (a character it fails)
    std::vector<Bits> targets;  // [k], variable steps: the positions of its runs that alive[k + 1] holds
  };
  Guide guide(std::string_view text, WorkWatch* watch) const;

  std::vector<Step> steps_;
  std::int64_t minLength_ = 0;
  bool neverMatches_ = false;
  bool startsAtCharacter_ = false;  // a start must begin a character
  std::unique_ptr<ScanSet> firstBytes_;  // the bytes a match begins with, when not all
  bool firstTaken_ = false;  // a start those bytes pass has taken the first step
  // The byte steps of the fixed steps a match begins with, each where it may
  // lie after the characters before it (a character is 1 to 4 bytes): a start
  // is a candidate where every one has a byte of its set in its range.
  struct Landing {
    std::unique_ptr<ScanSet> set;
    std::size_t nearest, farthest;  // bytes after the start
  };
  std::vector<Landing> landings_;  // empty: the first bytes alone filter the starts
  std::unique_ptr<FixedCharacterBits> fixedBits_;  // where every match is found by bits
};

}  // namespace gleaner::detail
