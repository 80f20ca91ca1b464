// The key of one pattern of a set: a few neighbouring bytes that every match
// shows at a fixed offset from its start, found by the set's one pass over
// the text, and a test of the match's first 16 bytes that checks a
// candidate with two loads. The text's bytes are folded for the pass by
// or-ing 0x20 into each (where the set folds case at all), so that a
// letter's key is one value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plan/SearchPlan.h"

namespace gleaner::detail {

struct SetKey {
  enum class Kind : std::uint8_t {
    never,     // no match in any text
    keyless,   // no key worth scanning for: the pattern runs alone
    keyed,
    filtered,  // no key, but its start filter finds it: in the pass's FilterGroup
  };
  Kind kind = Kind::keyless;
  unsigned width = 0;        // 3 or 4 bytes
  std::uint32_t offset = 0;  // of the key's first byte from the match's start, the least
  // Fixed characters (UTF-8 text) between the leading byte steps and the
  // run of byte steps the key lies in, `bytesBefore` bytes from the start:
  // each 1 to 4 bytes, so the start lies as many characters back from that
  // run, beyond bytesBefore, and the key up to 3 bytes a character further
  // than `offset`. The head test covers the leading byte steps only.
  std::uint32_t charactersBefore = 0;
  std::uint32_t bytesBefore = 0;
  // Every value the key's bytes take once folded, byte i at bits 8i; a key
  // of 3 or 4 bytes may hold one position of every byte (a hole, or a byte
  // past the leading fixed steps).
  std::vector<std::uint32_t> values;
  // The single-valued positions among the 8 bytes from the key's first,
  // but for the key's own: a candidate's folded bytes there, masked, must
  // equal windowValue, tested beside the key's value in the key table.
  std::uint64_t windowMask = 0;
  std::uint64_t windowValue = 0;
  // A start passes when, for each word w, (folded bytes [8w, 8w + 8) from
  // the start & headMask[w]) == headValue[w].
  std::uint64_t headMask[2] = {0, 0};
  std::uint64_t headValue[2] = {0, 0};
  // The leading positions of several values, which the head test leaves
  // out: a start of a decided pattern must show one of each one's bytes.
  struct ClassCheck {
    std::uint32_t offset;
    TCharSet accepted;  // raw bytes
  };
  std::vector<ClassCheck> classChecks;
  // A start that passes the head test and the class checks is a match of
  // `length` bytes and of that length only; otherwise it is verified.
  bool decided = false;
  // The pattern has character steps (UTF-8 text): a start must begin a
  // character, and a candidate is verified by the span engine's character
  // walk, as the key and the head test cover its leading byte steps only.
  bool characters = false;
  std::size_t length = 0;  // the fewest bytes a match takes
  double commonness = 0;   // of the key, logged as Literal::commonness
};

// The farthest the key's first byte lies from the match's start.
inline std::size_t farthestOffset(const SetKey& key) noexcept {
  return std::size_t{key.offset} + 3 * std::size_t{key.charactersBefore};
}

// The byte or-ed into every text byte before it is compared: 0x20 where
// `mode` folds case, else 0.
std::uint8_t setFoldBit(CaseMode mode) noexcept;

// The key of `plan`, whose text bytes are folded by `foldBit`.
SetKey keyFor(const SearchPlan& plan, std::uint8_t foldBit);

}  // namespace gleaner::detail
