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

// The starts of a block a group's run takes at once: its sets' bits, some
// 8 KiB for 30 sets, stay in the first-level cache beside the text.
constexpr std::size_t kBlockStarts = std::size_t{16} << 10;

}  // namespace

bool FilterGroup::takes(const SearchPlan& plan) {
  if (plan.neverMatches || plan.steps.empty() || plan.hasCharacterSteps()) return false;
  if (plan.maxLength != plan.minLength || plan.minLength <= 0 ||
      plan.minLength > static_cast<std::int64_t>(kMostGroupedLength))
    return false;
  for (const PlanStep& step : plan.steps) {
    if (step.count <= 0) return false;
    // A match in UTF-8 text begins and ends with whole characters: steps of
    // ASCII bytes keep it so.
    if (plan.text == TextMode::utf8 && !onlyAscii(step.accepted)) return false;
  }
  return true;
}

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
    Member member{static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(plan.minLength), {}};
    std::uint32_t offset = 0;
    for (const PlanStep& step : plan.steps)
      for (std::int64_t n = 0; n < step.count; ++n, ++offset)
        if (!(step.accepted == TCharSet::full())) member.tests.push_back({intern(step.accepted), offset});
    longest_ = std::max<std::size_t>(longest_, member.length);
    members_.push_back(std::move(member));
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

void FilterGroup::run(std::string_view text, StartRange starts, SetSink& sink) const {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  const std::size_t end = std::min(starts.end, size);
  // Bits of each set over a block's starts and the bytes their matches
  // reach, a word to spare for the shifts; zero past the text.
  const std::size_t words = (kBlockStarts + longest_ + 63) / 64 + 2;
  std::vector<std::uint64_t> bits(ordered_.size() * words);
  std::vector<std::uint64_t*> outs(ordered_.size());
  for (std::size_t s = 0; s < ordered_.size(); ++s) outs[s] = bits.data() + s * words;
  std::vector<std::uint64_t> found(kBlockStarts / 64), crlf(withinLines_ ? kBlockStarts / 64 : 0);
  for (std::size_t from = starts.begin; from < end; from += kBlockStarts) {
    const std::size_t to = std::min(end, from + kBlockStarts);
    const std::size_t reach = std::min(size, to + longest_) - from;
    std::fill(bits.begin(), bits.end(), 0);
    for (std::size_t s = 0; s < ordered_.size(); s += 4)
      membershipBitsOfEach(ordered_.data() + s, std::min<std::size_t>(4, ordered_.size() - s), bytes + from, reach,
                           outs.data() + s);
    for (const Member& member : members_) {
      // No start whose match would run past the text.
      if (from + member.length > size) continue;
      const std::size_t lastStart = std::min(to, size - member.length + 1);  // exclusive
      const std::size_t used = (lastStart - from + 63) / 64;
      std::fill_n(found.begin(), used, ~std::uint64_t{0});
      for (const Test& test : member.tests) andShifted(found.data(), used, outs[test.set], test.offset);
      if (withinLines_) {
        // Not a match that ends on the CR of CR LF.
        std::fill_n(crlf.begin(), used, ~std::uint64_t{0});
        andShifted(crlf.data(), used, outs[carriageReturn_], member.length - 1);
        andShifted(crlf.data(), used, outs[lineFeed_], member.length);
        for (std::size_t w = 0; w < used; ++w) found[w] &= ~crlf[w];
      }
      if ((lastStart - from) % 64 != 0) found[used - 1] &= (std::uint64_t{1} << ((lastStart - from) % 64)) - 1;
      bool any = false;
      for (std::size_t w = 0; w < used && !any; ++w) any = found[w] != 0;
      if (any) sink.onStartBits(member.pattern, from, found.data(), used, member.length);
    }
  }
}

}  // namespace gleaner::detail
