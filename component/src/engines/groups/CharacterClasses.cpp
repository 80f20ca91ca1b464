#include "engines/groups/CharacterClasses.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <string>

#include "plan/EngineTuning.h"

namespace gleaner::detail {
namespace {

// A step of the plan over characters: its count and the codes it takes.
struct CharacterStep {
  std::int32_t count;
  CodeSet codes;
};

CodeSet asciiOf(const TCharSet& bytes) {
  CodeSet codes;
  for (unsigned b = 0; b < 0x80; ++b)
    if (bytes.contains(static_cast<std::uint8_t>(b))) codes.add(b);
  return codes;
}

bool holdsBeyondAscii(const TCharSet& bytes) {
  for (unsigned b = 0x80; b < 256; ++b)
    if (!bytes.contains(static_cast<std::uint8_t>(b))) return false;
  return true;
}

bool onlyAsciiBytes(const TCharSet& bytes) {
  for (unsigned b = 0x80; b < 256; ++b)
    if (bytes.contains(static_cast<std::uint8_t>(b))) return false;
  return true;
}

// The plan's steps over characters. A byte step of ASCII bytes takes one
// character a byte; a variable byte step that holds every byte beyond ASCII
// takes whole characters there (the plan makes it only between fixed byte
// steps, which end and begin characters); a run of fixed steps of one byte
// each spells the characters of a literal. Nothing for any other byte step.
std::optional<std::vector<CharacterStep>> characterSteps(const SearchPlan& plan) {
  std::vector<CharacterStep> out;
  std::string spelt;  // literal bytes beyond ASCII not yet read as characters
  const auto flush = [&]() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(spelt.data());
    for (std::size_t p = 0; p < spelt.size();) {
      char32_t code;
      p += decodeAt(bytes, spelt.size(), p, code);
      if (code >= kInvalidByte) return false;
      CodeSet one;
      one.add(code);
      out.push_back({1, one});
    }
    spelt.clear();
    return true;
  };
  for (const PlanStep& step : plan.steps) {
    if (!step.characters && step.count > 0 && step.literal >= 0x80) {
      spelt.append(static_cast<std::size_t>(step.count), static_cast<char>(step.literal));
      continue;
    }
    if (!flush()) return std::nullopt;
    const auto count = static_cast<std::int32_t>(step.count);
    if (step.characters) {
      out.push_back({count, step.codes});
    } else if (onlyAsciiBytes(step.accepted)) {
      out.push_back({count, asciiOf(step.accepted)});
    } else if (step.count == 0 && holdsBeyondAscii(step.accepted)) {
      CodeSet codes = asciiOf(step.accepted);
      codes.add(0x80, kCharacterEnd - 1);
      out.push_back({count, codes});
    } else {
      return std::nullopt;
    }
  }
  if (!flush()) return std::nullopt;
  return out;
}

}  // namespace

std::shared_ptr<const SearchPlan> CharacterClasses::classPlan(const SearchPlan& plan, CharacterClasses& classes,
                                                             unsigned beyondAscii) {
  const std::optional<std::vector<CharacterStep>> steps = characterSteps(plan);
  if (!steps) return nullptr;
  // Codes that no range of any set begins or ends within are one piece; the
  // pieces that every set takes or refuses alike are one class. Where the
  // characters beyond ASCII form at most `beyondAscii` classes, each ASCII
  // character is a class of its own with its own byte (so that ASCII is
  // copied as it stands, and CR and LF keep theirs), and the classes beyond
  // take the bytes from 128 on. Else CR and LF, where a plan keeps to
  // lines, are classes of their own with their own bytes.
  std::vector<char32_t> cuts{0, 0x80, kCharacterEnd};
  for (const CharacterStep& step : *steps)
    for (const CodeSet::Range& r : step.codes.ranges()) {
      cuts.push_back(r.lo);
      cuts.push_back(r.hi + 1);
    }
  const bool lines = plan.withinLines;
  std::vector<char32_t> asItself = cuts;
  for (char32_t c = 1; c < 0x80; ++c) asItself.push_back(c);
  if (lines)
    for (const char32_t c : {char32_t{'\r'}, char32_t{'\n'}}) {
      cuts.push_back(c);
      cuts.push_back(c + 1);
    }
  std::map<std::vector<bool>, std::size_t> known;
  std::vector<std::size_t> classOfPiece;
  std::vector<char32_t> sample;  // a member of each class
  const auto split = [&](std::vector<char32_t>& at, bool ascii) {
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    known.clear();
    classOfPiece.clear();
    sample.clear();
    std::size_t beyond = 0;
    for (std::size_t k = 0; k + 1 < at.size(); ++k) {
      const char32_t c = at[k];
      std::vector<bool> signature;
      for (const CharacterStep& step : *steps) signature.push_back(step.codes.contains(c));
      if (ascii || lines) {
        const char32_t own = ascii && c < 0x80 ? c + 1 : lines && (c == '\r' || c == '\n') ? c + 1 : 0;
        for (int bit = 0; bit < 8; ++bit) signature.push_back((own >> bit) & 1);
      }
      const auto [found, added] = known.try_emplace(std::move(signature), known.size());
      if (added) {
        sample.push_back(c);
        beyond += c >= 0x80;
      }
      classOfPiece.push_back(found->second);
    }
    return ascii ? beyond <= beyondAscii : known.size() <= 256;
  };
  classes.asciiAsItself_ = split(asItself, true);
  if (classes.asciiAsItself_)
    cuts = asItself;
  else if (!split(cuts, false))
    return nullptr;

  std::vector<std::uint8_t> byteOf(known.size());
  std::vector<bool> taken(256, false);
  for (std::size_t k = 0; k < sample.size(); ++k)
    if (classes.asciiAsItself_ ? sample[k] < 0x80 : lines && (sample[k] == '\r' || sample[k] == '\n')) {
      byteOf[k] = static_cast<std::uint8_t>(sample[k]);
      taken[sample[k]] = true;
    }
  std::size_t next = classes.asciiAsItself_ ? 0x80 : 0;
  for (std::size_t k = 0; k < sample.size(); ++k) {
    if (classes.asciiAsItself_ ? sample[k] < 0x80 : lines && (sample[k] == '\r' || sample[k] == '\n')) continue;
    while (taken[next]) ++next;
    byteOf[k] = static_cast<std::uint8_t>(next++);
  }

  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const std::uint8_t b = byteOf[classOfPiece[k]];
    const char32_t lo = cuts[k], end = cuts[k + 1];
    for (char32_t c = lo; c < std::min<char32_t>(end, 0x10000); ++c) classes.basic_[c] = b;
    for (char32_t c = lo; c < std::min<char32_t>(end, 0x80); ++c) classes.ascii_[c] = b;
    for (char32_t c = std::max(lo, kInvalidByte); c < end; ++c) classes.invalid_[c - kInvalidByte] = b;
    if (end > 0x10000 && lo <= kLastCodePoint) {
      classes.from_.push_back(std::max<char32_t>(lo, 0x10000));
      classes.beyond_.push_back(b);
    }
  }

  std::vector<PatternItem> items;
  for (const CharacterStep& step : *steps) {
    PatternItem item;
    item.count = step.count;
    for (std::size_t k = 0; k < sample.size(); ++k)
      if (step.codes.contains(sample[k])) item.chars.add(byteOf[k]);
    items.push_back(item);
  }
  return makePlan(std::move(items), CaseMode::exact, plan.withinLines, TextMode::bytes);
}

std::unique_ptr<const CharacterClasses> CharacterClasses::make(const SearchPlan& plan, const CountTuning& tuning) {
  auto classes = std::make_unique<CharacterClasses>();
  classes->pieceBytes_ = tuning.pieceBytes;
  const std::shared_ptr<const SearchPlan> over = classPlan(plan, *classes, std::min(128u, tuning.classesBeyondAscii));
  if (!over) return nullptr;
  classes->counter_ = GroupCounter::make(*over, tuning);
  if (!classes->counter_) return nullptr;
  return classes;
}

std::uint8_t CharacterClasses::classOf(char32_t code) const noexcept {
  if (code < 0x10000) return basic_[code];
  if (code >= kInvalidByte) return invalid_[code - kInvalidByte];
  const auto at = std::upper_bound(from_.begin(), from_.end(), code);
  return beyond_[static_cast<std::size_t>(at - from_.begin()) - 1];
}

std::size_t CharacterClasses::translatePiece(std::string_view text, std::size_t p, std::size_t to,
                                             const std::size_t* bounds, std::size_t boundCount, std::uint8_t* into,
                                             std::vector<std::size_t>& at, std::size_t& end, WorkWatch* watch) const {
  constexpr std::size_t kWatchedBytes = std::size_t{1} << 20;
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::uint8_t* w = into;
  std::size_t bound = 0;
  while (p < to) {
    const std::size_t stop = std::min({to, p + kWatchedBytes, bound < boundCount ? bounds[bound] : to});
    while (p < stop) {
      // The ASCII bytes of the next eight, the common case: all eight are
      // written, those from the first byte beyond ASCII on again below.
      if (p + 8 <= stop) {
        std::uint64_t word;
        std::memcpy(&word, in + p, 8);
        const std::uint64_t high = word & 0x8080808080808080ULL;
        const auto ascii = static_cast<std::size_t>(
            high == 0 ? 8
                      : (std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high)) / 8);
        if (asciiAsItself_) {
          std::memcpy(w, &word, 8);
        } else {
          for (std::size_t i = 0; i < 8; ++i) w[i] = ascii_[in[p + i]];
        }
        w += ascii;
        p += ascii;
        if (ascii == 8) continue;
      } else if (in[p] < 0x80) {
        *w++ = ascii_[in[p++]];
        continue;
      }
      const std::uint8_t b = in[p];
      if (b >= 0xC2 && b <= 0xDF && p + 1 < size && isContinuation(in[p + 1])) {
        *w++ = basic_[((b & 0x1Fu) << 6) | (in[p + 1] & 0x3Fu)];
        p += 2;
        continue;
      }
      char32_t code;
      p += decodeAt(in, size, p, code);
      *w++ = classOf(code);
    }
    for (; bound < boundCount && bounds[bound] <= p; ++bound) at.push_back(static_cast<std::size_t>(w - into));
    if (watch) watch->checkpoint();
  }
  for (; bound < boundCount; ++bound) at.push_back(static_cast<std::size_t>(w - into));
  end = p;
  return static_cast<std::size_t>(w - into);
}

CharacterClasses::ClassText CharacterClasses::translate(std::string_view text, std::size_t to,
                                                        const std::vector<std::size_t>& bounds, WorkWatch* watch,
                                                        const TaskRunner* tasks) const {
  // Pieces as large as the count's at least, on the threads, each cut at a
  // character and written where its bytes lie (its characters are no
  // more), then moved down behind the one before.
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  const unsigned threads = tasks ? tasks->threads() : 1;
  const std::size_t pieces =
      threads <= 1 ? 1 : std::clamp<std::size_t>(to / std::max<std::size_t>(1, pieceBytes_), 1, std::size_t{threads} * 2);
  std::vector<std::size_t> cut(pieces + 1, to);
  cut[0] = 0;
  for (std::size_t k = 1; k < pieces; ++k) {
    std::size_t q = std::max(cut[k - 1], k * (to / pieces));
    while (q < to && !isBoundary(in, text.size(), q)) ++q;
    cut[k] = q;
  }
  ClassText out;
  out.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(1, to));
  std::uint8_t* const first = out.bytes.get();
  std::vector<std::size_t> written(pieces), firstBound(pieces + 1, bounds.size());
  std::vector<std::vector<std::size_t>> at(pieces);
  for (std::size_t k = 0; k < pieces; ++k)
    firstBound[k] = static_cast<std::size_t>(std::lower_bound(bounds.begin(), bounds.end(), cut[k]) - bounds.begin());
  firstBound[0] = 0;
  const auto piece = [&](std::size_t k) {
    std::size_t end = 0;
    written[k] = translatePiece(text, cut[k], cut[k + 1], bounds.data() + firstBound[k],
                                firstBound[k + 1] - firstBound[k], first + cut[k], at[k], end, watch);
    if (k + 1 == pieces) out.bytesRead = end;
  };
  if (pieces == 1)
    piece(0);
  else
    tasks->run(pieces, piece);
  std::size_t size = 0;
  for (std::size_t k = 0; k < pieces; ++k) {
    if (k > 0) std::memmove(first + size, first + cut[k], written[k]);
    for (const std::size_t a : at[k]) out.at.push_back(size + a);
    size += written[k];
  }
  out.size = size;
  return out;
}

namespace {

// The first character that a start of `ranges` (ascending, disjoint) may
// be: the walk over the text begins there.
std::size_t firstStart(std::string_view text, const std::vector<StartRange>& ranges) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t from = text.size();
  for (const StartRange& r : ranges)
    if (r.begin < std::min(r.end, text.size())) {
      from = r.begin;
      break;
    }
  while (from < text.size() && !isBoundary(in, text.size(), from)) ++from;
  return from;
}

// The ends of `ranges` within the text from `from` on, ascending.
std::vector<std::size_t> endsOf(const std::vector<StartRange>& ranges, std::size_t from, std::size_t size) {
  std::vector<std::size_t> bounds;
  for (const StartRange& r : ranges) {
    bounds.push_back(std::clamp(r.begin, from, size) - from);
    bounds.push_back(std::clamp(r.end, from, size) - from);
  }
  return bounds;
}

std::vector<StartRange> rangesAt(const std::vector<StartRange>& ranges, const std::vector<std::size_t>& at,
                                 std::size_t size) {
  std::vector<StartRange> out;
  for (std::size_t k = 0; k < ranges.size(); ++k)
    out.push_back({at[2 * k], ranges[k].end >= size ? StartRange{}.end : at[2 * k + 1]});
  return out;
}

std::size_t bytesWithin(const std::vector<StartRange>& ranges, std::size_t size) {
  std::size_t n = 0;
  for (const StartRange& r : ranges) n += std::min(r.end, size) - std::min(r.begin, std::min(r.end, size));
  return n;
}

bool fits(std::size_t size) { return size <= EngineTuning{}.memoryCap; }

}  // namespace

template <class Count>
auto CharacterClasses::overClassText(std::string_view text, const std::vector<StartRange>& ranges,
                                     const GroupCounter::Context& context, Count&& count) const
    -> decltype(count(std::string_view(), ranges, context)) {
  // The characters before the first start take no part in the count.
  const std::size_t from = firstStart(text, ranges);
  if (!fits(text.size() - from)) return std::nullopt;
  const std::string_view rest = text.substr(from);
  const ClassText over = translate(rest, rest.size(), endsOf(ranges, from, text.size()), context.watch, context.tasks);
  GroupCounter::Context inner = context;
  if (context.startsDone) inner.startsDone = [&](std::size_t) { context.startsDone(bytesWithin(ranges, text.size())); };
  return count(over.view(), rangesAt(ranges, over.at, text.size()), inner);
}

std::optional<std::size_t> CharacterClasses::count(std::string_view text, const std::vector<StartRange>& starts,
                                                   const GroupCounter::Context& context) const {
  return overClassText(text, starts, context,
                       [&](std::string_view over, const std::vector<StartRange>& at, const GroupCounter::Context& inner) {
                         return counter_->count(over, at, inner);
                       });
}

std::optional<std::vector<std::size_t>> CharacterClasses::countEach(std::string_view text,
                                                                    const std::vector<StartRange>& ranges,
                                                                    const GroupCounter::Context& context) const {
  return overClassText(text, ranges, context,
                       [&](std::string_view over, const std::vector<StartRange>& at, const GroupCounter::Context& inner) {
                         return counter_->countEach(over, at, inner);
                       });
}

double CharacterClasses::projectedDensity(std::string_view text, std::size_t probeBytes,
                                          const GroupCounter::Context& context, double around,
                                          double* stepsPerMatch) const {
  const std::size_t probe = std::min(text.size(), probeBytes);
  if (probe == 0) return 0;
  const ClassText over = translate(text, probe, {}, context.watch);
  // Characters a byte, as the probe's start shows them, for the whole text.
  const double perByte = static_cast<double>(over.size) / static_cast<double>(over.bytesRead);
  const auto whole = static_cast<std::size_t>(static_cast<double>(text.size()) * perByte);
  const double density = counter_->projectedDensity(over.view(), over.size, context, around / perByte, stepsPerMatch,
                                                    std::max(whole, over.size));
  return density * perByte;
}

}  // namespace gleaner::detail
