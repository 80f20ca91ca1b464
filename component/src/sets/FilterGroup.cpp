#include "sets/FilterGroup.h"

#include <algorithm>
#include <bit>

#include "sets/OnePass.h"
#include "strategy/SetChoice.h"

namespace gleaner::detail {

namespace {

// found[w] &= the word at w of `bits` moved down by `offset` bits: bit p
// of it is bit p + offset of `bits`. The two shifts of the high word make
// no shift of 64.
inline void andShifted(std::uint64_t* found, std::size_t words, const std::uint64_t* bits,
                       std::uint32_t offset) noexcept {
  const std::uint64_t* from = bits + offset / 64;
  const unsigned shift = offset % 64;
  for (std::size_t w = 0; w < words; ++w) found[w] &= (from[w] >> shift) | ((from[w + 1] << 1) << (63 - shift));
}

bool onlyAscii(const TCharSet& set) noexcept {
  for (unsigned b = 0x80; b < 0x100; ++b)
    if (set.contains(static_cast<std::uint8_t>(b))) return false;
  return true;
}

// The starts of a block a group's run takes at once: its sets' bits, 2 KiB
// a set (60 KiB for 30), stay in the second-level cache beside the text.
constexpr std::size_t kBlockStarts = std::size_t{16} << 10;

// Whether steps [from, end) are byte steps of fixed counts, at least one, in
// all at most kMostGroupedLength bytes (in UTF-8 text, of ASCII bytes).
bool fixedSteps(const SearchPlan& plan, std::size_t from) {
  std::int64_t bytes = 0;
  for (std::size_t k = from; k < plan.steps.size(); ++k) {
    const PlanStep& step = plan.steps[k];
    if (step.count <= 0 || step.characters) return false;
    // A match in UTF-8 text begins and ends with whole characters: steps of
    // ASCII bytes keep it so.
    if (plan.text == TextMode::utf8 && !onlyAscii(step.accepted)) return false;
    bytes += step.count;
  }
  return bytes > 0 && bytes <= static_cast<std::int64_t>(kMostGroupedLength);
}

}  // namespace

bool FilterGroup::startsWithRun(const SearchPlan& plan) {
  if (plan.neverMatches || plan.steps.size() < 2 || plan.hasCharacterSteps()) return false;
  const PlanStep& run = plan.steps[0];
  // A run of every byte would pair each start with every tail after it.
  if (run.count != 0 || run.accepted.empty() || run.accepted == TCharSet::full()) return false;
  if (plan.text == TextMode::utf8 && !onlyAscii(run.accepted)) return false;
  return fixedSteps(plan, 1);
}

bool FilterGroup::decides(const SearchPlan& plan) {
  return !plan.neverMatches && !plan.steps.empty() && !plan.hasCharacterSteps() && fixedSteps(plan, 0);
}

bool FilterGroup::needsVerifying(const SearchPlan& plan) {
  if (plan.neverMatches || plan.steps.empty() || plan.hasCharacterSteps() || decides(plan) || startsWithRun(plan))
    return false;
  std::int64_t bytes = 0;
  bool selective = false;
  for (const PlanStep& step : plan.steps) {
    if (step.count <= 0) break;
    if (plan.text == TextMode::utf8 && !onlyAscii(step.accepted)) return false;
    selective = selective || !(step.accepted == TCharSet::full());
    bytes += step.count;
  }
  return selective && bytes <= static_cast<std::int64_t>(kMostGroupedLength);
}

bool FilterGroup::takes(const SearchPlan& plan) { return decides(plan) || startsWithRun(plan) || needsVerifying(plan); }

FilterGroup::FilterGroup(const std::vector<std::shared_ptr<const SearchPlan>>& plans,
                         const std::vector<std::size_t>& indices, bool withinLines)
    : withinLines_(withinLines) {
  std::uint32_t sets = 0;
  const auto intern = [&](const TCharSet& set) {
    const std::uint32_t s = sets_.intern(set);
    sets = std::max(sets, s + 1);
    return s;
  };
  for (const std::size_t index : indices) {
    const SearchPlan& plan = *plans[index];
    const bool leadingRun = startsWithRun(plan);
    const bool verified = needsVerifying(plan);
    Member member{static_cast<std::uint32_t>(index), 0, {}};
    std::uint32_t offset = 0;
    for (std::size_t k = leadingRun ? 1 : 0; k < plan.steps.size() && plan.steps[k].count > 0; ++k)
      for (std::int64_t n = 0; n < plan.steps[k].count; ++n, ++offset)
        if (!(plan.steps[k].accepted == TCharSet::full()))
          member.tests.push_back({intern(plan.steps[k].accepted), offset});
    member.length = offset;
    longest_ = std::max<std::size_t>(longest_, member.length);
    if (verified) {
      verifiedMembers_.push_back(std::move(member));
    } else if (leadingRun) {
      member.run = intern(plan.steps[0].accepted);
      member.outside = outsides_.intern(plan.steps[0].accepted.complement());
      runMembers_.push_back(std::move(member));
    } else {
      members_.push_back(std::move(member));
    }
  }
  if (withinLines_) {
    TCharSet cr, lf;
    cr.add('\r');
    lf.add('\n');
    carriageReturn_ = intern(cr);
    lineFeed_ = intern(lf);
  }
  for (std::uint32_t s = 0; s < sets; ++s) ordered_.push_back(&sets_[s]);
}

void FilterGroup::run(std::string_view text, StartRange starts, SetSink& sink, StartVerifier& verifier,
                      std::vector<std::size_t>& handed) const {
  const std::size_t begin = starts.begin, end = std::min(starts.end, text.size());
  if (begin >= end) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  // The tails of a leading run lie as far as the run from the range's last
  // start goes; the blocks go on that far for them.
  std::vector<std::size_t> lastTail = lastTails(text, begin, end, handed);
  std::size_t farthest = members_.empty() && verifiedMembers_.empty() ? begin : end;
  for (const std::size_t last : lastTail)
    if (last != npos) farthest = std::max(farthest, last);
  // Bits of each set over a block and the bytes its matches reach, a word
  // to spare for the shifts; zero past the text.
  const std::size_t words = (kBlockStarts + longest_ + 63) / 64 + 2;
  std::vector<std::uint64_t> bits(ordered_.size() * words);
  std::vector<std::uint64_t> found(kBlockStarts / 64), crlf(withinLines_ ? kBlockStarts / 64 : 0);
  std::vector<std::size_t> runFrom(runMembers_.size(), begin);
  for (std::size_t from = begin; from < farthest; from += kBlockStarts) {
    const std::size_t to = std::min(farthest, from + kBlockStarts);
    std::fill(bits.begin(), bits.end(), 0);
    std::uint64_t* outs[4];
    const std::size_t reach = std::min(size, to + longest_) - from;
    for (std::size_t s = 0; s < ordered_.size(); s += 4) {
      const std::size_t n = std::min<std::size_t>(4, ordered_.size() - s);
      for (std::size_t i = 0; i < n; ++i) outs[i] = bits.data() + (s + i) * words;
      membershipBitsOfEach(ordered_.data() + s, n, bytes + from, reach, outs);
    }
    if (from < end) {
      fixedInBlock(from, std::min(to, end), size, bits, words, sink, found, crlf);
      verifiedInBlock(from, std::min(to, end), size, bits, words, verifier, found, crlf);
    }
    runsInBlock(from, to, end, lastTail, runFrom, bits, words, sink, found, crlf);
  }
}

void FilterGroup::keepLineEnds(std::vector<std::uint64_t>& found, std::vector<std::uint64_t>& crlf, std::size_t used,
                               const std::vector<std::uint64_t>& bits, std::size_t words,
                               std::uint32_t length) const {
  // Not a match that ends on the CR of CR LF.
  std::fill_n(crlf.begin(), used, ~std::uint64_t{0});
  andShifted(crlf.data(), used, bits.data() + carriageReturn_ * words, length - 1);
  andShifted(crlf.data(), used, bits.data() + lineFeed_ * words, length);
  for (std::size_t w = 0; w < used; ++w) found[w] &= ~crlf[w];
}

std::size_t FilterGroup::conjunction(const Member& member, std::size_t from, std::size_t to, std::size_t size,
                                     const std::vector<std::uint64_t>& bits, std::size_t words,
                                     std::vector<std::uint64_t>& found, std::vector<std::uint64_t>& crlf,
                                     bool lineEnds) const {
  // No start whose bytes would run past the text.
  if (from + member.length > size) return 0;
  const std::size_t lastStart = std::min(to, size - member.length + 1);  // exclusive
  if (lastStart <= from) return 0;
  const std::size_t used = (lastStart - from + 63) / 64;
  std::fill_n(found.begin(), used, ~std::uint64_t{0});
  for (const Test& test : member.tests) andShifted(found.data(), used, bits.data() + test.set * words, test.offset);
  if (lineEnds && withinLines_) keepLineEnds(found, crlf, used, bits, words, member.length);
  if ((lastStart - from) % 64 != 0) found[used - 1] &= (std::uint64_t{1} << ((lastStart - from) % 64)) - 1;
  return used;
}

void FilterGroup::fixedInBlock(std::size_t from, std::size_t to, std::size_t size,
                               const std::vector<std::uint64_t>& bits, std::size_t words, SetSink& sink,
                               std::vector<std::uint64_t>& found, std::vector<std::uint64_t>& crlf) const {
  for (const Member& member : members_) {
    const std::size_t used = conjunction(member, from, to, size, bits, words, found, crlf, true);
    bool any = false;
    for (std::size_t w = 0; w < used && !any; ++w) any = found[w] != 0;
    if (any) sink.onStartBits(member.pattern, from, found.data(), used, member.length);
  }
}

void FilterGroup::verifiedInBlock(std::size_t from, std::size_t to, std::size_t size,
                                  const std::vector<std::uint64_t>& bits, std::size_t words, StartVerifier& verifier,
                                  std::vector<std::uint64_t>& found, std::vector<std::uint64_t>& crlf) const {
  // Their leading bytes alone: the verification keeps the line ends.
  for (const Member& member : verifiedMembers_) {
    const std::size_t used = conjunction(member, from, to, size, bits, words, found, crlf, false);
    forEachSetBit(from, found.data(), used, [&](std::size_t start) {
      verifier.verify(member.pattern, start);
      return true;
    });
  }
}

std::vector<std::size_t> FilterGroup::lastTails(std::string_view text, std::size_t begin, std::size_t end,
                                                std::vector<std::size_t>& handed) const {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  std::vector<std::size_t> lastTail(runMembers_.size(), 0);
  for (std::size_t m = 0; m < runMembers_.size(); ++m) {
    const Member& member = runMembers_[m];
    const std::size_t limit = std::min(size, end + kMostRunPast);
    const std::size_t outside = findFirstIn(outsides_[member.outside], bytes, end, limit);
    if (outside == limit && limit < size) {
      handed.push_back(member.pattern);
      lastTail[m] = npos;
      continue;
    }
    // Tails start from `begin` to the run's end (its first byte outside
    // the set), within the text.
    if (size < member.length) continue;
    lastTail[m] = std::min(outside, size - member.length) + 1;
    if (lastTail[m] <= begin) lastTail[m] = 0;
  }
  return lastTail;
}

void FilterGroup::runsInBlock(std::size_t from, std::size_t to, std::size_t end,
                              const std::vector<std::size_t>& lastTail, std::vector<std::size_t>& runFrom,
                              const std::vector<std::uint64_t>& bits, std::size_t words, SetSink& sink,
                              std::vector<std::uint64_t>& found, std::vector<std::uint64_t>& crlf) const {
  // A match is a start s, then a run of the leading set up to a tail's
  // start q, then the tail: each q where the tail matches pairs with every
  // start of the run before it, from the run's first byte (or the range's)
  // to q (or the range's last start).
  for (std::size_t m = 0; m < runMembers_.size(); ++m) {
    const Member& member = runMembers_[m];
    if (lastTail[m] == npos || lastTail[m] <= from) continue;
    // lastTail keeps every tail within the text.
    const std::size_t used =
        conjunction(member, from, std::min(to, lastTail[m]), lastTail[m] + member.length - 1, bits, words, found,
                    crlf, true);
    const std::uint64_t* in = bits.data() + member.run * words;
    std::size_t& first = runFrom[m];
    for (std::size_t w = 0; w < used; ++w) {
      // The bytes of this word outside the run's set; each tail's run
      // begins after the last such before it.
      const std::uint64_t out = ~in[w];
      const std::size_t base = from + w * 64;
      for (std::uint64_t tailsHere = found[w]; tailsHere != 0; tailsHere &= tailsHere - 1) {
        const unsigned bit = static_cast<unsigned>(std::countr_zero(tailsHere));
        const std::uint64_t before = out & ((std::uint64_t{1} << bit) - 1);
        const std::size_t q = base + bit;
        const std::size_t runStart =
            before ? std::max(first, base + (63 - static_cast<std::size_t>(std::countl_zero(before))) + 1) : first;
        const std::size_t lastStart = std::min(q, end - 1);
        if (runStart <= lastStart) sink.onStartRun(member.pattern, runStart, lastStart, q + member.length);
      }
      if (out != 0) first = std::max(first, base + (63 - static_cast<std::size_t>(std::countl_zero(out))) + 1);
    }
  }
}

}  // namespace gleaner::detail
