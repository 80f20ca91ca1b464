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

// The rarest window of 4 bytes, one of them perhaps any byte, else 3 so
// (2 keyable positions always make one, with the byte after them), within
// the commonness a key may have.
bool keyWindow(const std::vector<Position>& positions, Window& window, unsigned& width) {
  window = Window{};
  width = 4;
  while (!bestWindow(positions, width, true, window))
    if (--width < 3) return false;
  return window.commonness <= kMostKeyCommonness;
}

// Fixed characters a key may lie past: a few, so that the starts a key
// gives stay few.
constexpr std::int64_t kMostCharactersBefore = 4;

// Of a plan whose `leading` byte positions end at a fixed character step,
// the positions of the fixed byte steps after its fixed character steps,
// and in `characters` how many those take (0: none such).
std::vector<Position> positionsAfterCharacters(const SearchPlan& plan, std::size_t leading, std::uint8_t foldBit,
                                               std::uint32_t& characters) {
  characters = 0;
  std::vector<Position> out;
  std::size_t k = 0, bytes = 0;
  for (; k < plan.steps.size() && bytes < leading; ++k) bytes += static_cast<std::size_t>(plan.steps[k].count);
  if (bytes != leading) return out;  // the leading positions ended within a step
  std::int64_t count = 0;
  for (; k < plan.steps.size() && plan.steps[k].characters && plan.steps[k].count > 0; ++k)
    count += plan.steps[k].count;
  if (count == 0 || count > kMostCharactersBefore) return out;
  for (; k < plan.steps.size() && !plan.steps[k].characters && plan.steps[k].count > 0; ++k) {
    const Position at = positionOf(plan.steps[k].accepted, foldBit);
    for (std::int64_t n = 0; n < plan.steps[k].count && out.size() < kMostPositions; ++n) out.push_back(at);
  }
  characters = static_cast<std::uint32_t>(count);
  return out;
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
  Window window;
  unsigned width = 0;
  const std::vector<Position>* keyed = &positions;
  std::vector<Position> after;
  if (!keyWindow(positions, window, width)) {
    // Past a few fixed characters (UTF-8 text), the byte steps after them.
    std::uint32_t characters = 0;
    after = positionsAfterCharacters(plan, positions.size(), foldBit, characters);
    if (characters == 0 || !keyWindow(after, window, width)) return key;
    keyed = &after;
    key.charactersBefore = characters;
    key.bytesBefore = static_cast<std::uint32_t>(positions.size());
  }
  const std::size_t from = window.from;
  key.kind = SetKey::Kind::keyed;
  key.width = width;
  key.offset = static_cast<std::uint32_t>(key.bytesBefore + key.charactersBefore + from);
  key.values = windowValues(*keyed, from, width, window.wide, foldBit);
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
    if (at.any || (at.folded.size() == 1 && at.exact)) continue;
    // A position of several values (a class, or a letter beside a byte of
    // another), or of one folded value that not every byte folding to it
    // takes, is checked on the raw byte.
    key.classChecks.push_back({static_cast<std::uint32_t>(i), at.accepted});
  }
  key.decided = decides;
  if (!decides) key.classChecks.clear();
  for (std::size_t i = width; i < 8 && from + i < keyed->size(); ++i) {
    const Position& at = (*keyed)[from + i];
    if (at.folded.size() != 1) continue;
    key.windowMask |= std::uint64_t{0xFF} << (8 * i);
    key.windowValue |= std::uint64_t{at.folded[0]} << (8 * i);
  }
  return key;
}

}  // namespace gleaner::detail
