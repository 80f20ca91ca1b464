// A key is chosen among the windows of 4 (else 3) neighbouring positions of
// the leading fixed steps whose bytes take few values once folded, one of
// them perhaps any byte, as the rarest in typical text; a pattern whose
// best key is still common runs alone (strategy/SetChoice.h).
#include "sets/SetKey.h"

#include <algorithm>
#include <limits>

#include "scan/LiteralSearch.h"
#include "strategy/SetChoice.h"

namespace gleaner::detail {

namespace {

// The leading positions looked at: a key or a head test further in would
// rarely be better.
constexpr std::size_t kMostPositions = 64;
constexpr std::size_t kHeadBytes = 16;

struct Position {
  TCharSet accepted;                  // raw bytes
  std::vector<std::uint8_t> folded;   // their folded values, ascending
  bool exact = false;                 // accepted holds every byte that folds to those values
  bool any = false;                   // every byte
  double commonness = 0;
};

Position positionOf(const TCharSet& accepted, std::uint8_t foldBit) {
  Position at;
  at.accepted = accepted;
  at.any = accepted == TCharSet::full();
  bool seen[256] = {};
  for (unsigned b = 0; b < 256; ++b)
    if (accepted.contains(static_cast<std::uint8_t>(b))) seen[b | foldBit] = true;
  for (unsigned v = 0; v < 256; ++v)
    if (seen[v]) at.folded.push_back(static_cast<std::uint8_t>(v));
  at.exact = true;
  for (unsigned b = 0; b < 256 && at.exact; ++b)
    at.exact = accepted.contains(static_cast<std::uint8_t>(b)) == seen[b | foldBit];
  at.commonness = commonnessOf(accepted);
  return at;
}

// The positions of the steps before the first that takes any number of
// bytes or whole characters; `whole` when they are all of the pattern. In
// UTF-8 text a byte step is one byte of a character whichever its case
// (a letter that folds to a form of another length, as "k" under Unicode
// case, is a character step), so each of these positions lies at one
// offset from the start; none past a character step does.
std::vector<Position> leadingPositions(const SearchPlan& plan, std::uint8_t foldBit, bool& whole) {
  std::vector<Position> out;
  whole = true;
  for (const PlanStep& step : plan.steps) {
    if (step.count == 0 || step.characters) {
      whole = false;
      break;
    }
    const Position at = positionOf(step.accepted, foldBit);
    for (std::int64_t n = 0; n < step.count; ++n) {
      if (out.size() == kMostPositions) {
        whole = false;
        return out;
      }
      out.push_back(at);
    }
  }
  return out;
}

bool keyable(const Position& at) {
  return !at.any && !at.folded.empty() && at.folded.size() <= kMostKeyValuesAPosition;
}

// The values of the window [from, from + width), byte i at bits 8i: each
// keyable position's folded values, and at the wide one (if any) every
// byte the folded text can show.
std::vector<std::uint32_t> windowValues(const std::vector<Position>& positions, std::size_t from, unsigned width,
                                        int wide, std::uint8_t foldBit) {
  std::vector<std::uint32_t> values{0};
  for (unsigned i = 0; i < width; ++i) {
    std::vector<std::uint32_t> next;
    for (const std::uint32_t v : values) {
      if (static_cast<int>(i) == wide) {
        for (unsigned b = 0; b < 256; ++b)
          if ((b | foldBit) == b) next.push_back(v | (std::uint32_t{b} << (8 * i)));
      } else {
        for (const std::uint8_t b : positions[from + i].folded) next.push_back(v | (std::uint32_t{b} << (8 * i)));
      }
    }
    values.swap(next);
  }
  return values;
}

struct Window {
  std::size_t from = 0;
  int wide = -1;  // the position of the window taken as every byte, or -1
  double commonness = std::numeric_limits<double>::infinity();
};

// The rarest window of `width` keyable positions within the values' bound,
// or, with `wideToo` and none such, with one position that any byte may
// fill (a hole, or past the leading fixed steps).
bool bestWindow(const std::vector<Position>& positions, unsigned width, bool wideToo, Window& best) {
  for (const bool withWide : {false, true}) {
    if (withWide && !wideToo) break;
    bool found = false;
    const std::size_t last = positions.size() + (withWide ? 1 : 0);
    for (std::size_t o = 0; o + width <= last; ++o) {
      double sum = 0;
      std::size_t combinations = 1;
      int wide = -1;
      bool usable = true;
      for (unsigned i = 0; i < width && usable; ++i) {
        if (o + i < positions.size() && keyable(positions[o + i])) {
          combinations *= positions[o + i].folded.size();
          sum += positions[o + i].commonness;
        } else if (withWide && wide < 0) {
          wide = static_cast<int>(i);
        } else {
          usable = false;
        }
      }
      if (!usable || combinations > kMostKeyValues || sum >= best.commonness) continue;
      found = true;
      best = {o, wide, sum};
    }
    if (found) return true;
  }
  return false;
}

}  // namespace

std::uint8_t setFoldBit(CaseMode mode) noexcept { return mode == CaseMode::exact ? 0 : 0x20; }

SetKey keyFor(const SearchPlan& plan, std::uint8_t foldBit) {
  SetKey key;
  if (plan.neverMatches || plan.steps.empty()) {
    key.kind = SetKey::Kind::never;
    return key;
  }
  bool whole = false;
  const std::vector<Position> positions = leadingPositions(plan, foldBit, whole);
  // 4 bytes, one of them perhaps any byte, else 3 so (2 keyable positions
  // always make one, with the byte after them).
  Window window;
  unsigned width = 4;
  while (!bestWindow(positions, width, true, window))
    if (--width < 3) return key;
  if (window.commonness > kMostKeyCommonness) return key;
  const std::size_t from = window.from;
  key.kind = SetKey::Kind::keyed;
  key.width = width;
  key.offset = static_cast<std::uint32_t>(from);
  key.values = windowValues(positions, from, width, window.wide, foldBit);
  key.commonness = window.commonness;
  key.length = static_cast<std::size_t>(plan.minLength);
  key.characters = plan.hasCharacterSteps();
  bool decides = whole && positions.size() <= kHeadBytes && plan.maxLength == plan.minLength &&
                 !plan.hasCharacterSteps();
  for (std::size_t i = 0; i < positions.size() && i < kHeadBytes; ++i) {
    const Position& at = positions[i];
    if (at.folded.size() == 1) {
      key.headMask[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
      key.headValue[i / 8] |= std::uint64_t{at.folded[0]} << (8 * (i % 8));
    }
    decides = decides && (at.any || (at.folded.size() == 1 && at.exact));
  }
  key.decided = decides;
  for (std::size_t i = width; i < 8 && from + i < positions.size(); ++i) {
    const Position& at = positions[from + i];
    if (at.folded.size() != 1) continue;
    key.windowMask |= std::uint64_t{0xFF} << (8 * i);
    key.windowValue |= std::uint64_t{at.folded[0]} << (8 * i);
  }
  return key;
}

}  // namespace gleaner::detail
