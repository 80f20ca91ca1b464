// Two backward passes over the steps, from the positions up to the text's
// end: bit q after steps k.. where they complete from q, a character step
// taking an ASCII byte in the first, and in the second any byte, or, at a
// byte of 128 or more, 2 to 4 bytes (a superset of the characters there).
#include "engines/span/FixedCharacterBits.h"

#include <algorithm>

namespace gleaner::detail {
namespace {

constexpr std::size_t kWordsRead = FixedCharacterBits::kWordsRead;
using Bits = FixedCharacterBits::Bits;

// Word w of bits moved down by D positions (bit i of it is bit i + D), for
// w below the last word; the last word is kept 0, so nothing comes from it.
template <std::size_t D>
std::uint64_t down(const Bits& bits, std::size_t w) {
  static_assert(D > 0 && D < 64);
  return (bits[w] >> D) | (bits[w + 1] << (64 - D));
}

constexpr std::size_t kLast = kWordsRead - 1;

// Bits 0..n (n + 1 of them, at most all).
void firstBits(std::size_t n, Bits& out) {
  for (std::size_t w = 0; w < kWordsRead; ++w) {
    const std::size_t p = w * 64;
    out[w] = p > n ? 0 : n - p >= 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << (n - p)) - 1;
  }
}

}  // namespace

std::unique_ptr<FixedCharacterBits> FixedCharacterBits::forPlan(const SearchPlan& plan) {
  if (plan.neverMatches || plan.steps.empty() || plan.maxLength < 0 ||
      plan.maxLength > static_cast<std::int64_t>(kLongest))
    return nullptr;
  auto out = std::unique_ptr<FixedCharacterBits>(new FixedCharacterBits);
  for (const PlanStep& step : plan.steps) {
    if (step.count <= 0 || (step.characters && !step.codes.isAll())) return nullptr;
    for (std::int64_t i = 0; i < step.count; ++i)
      out->steps_.push_back({step.characters, step.characters ? nullptr : std::make_unique<ScanSet>(step.accepted)});
  }
  // A continuation byte may lie inside a character: a first step that takes
  // none begins a character wherever it passes.
  const Step& first = out->steps_.front();
  out->startsAtCharacters_ = !first.character;
  for (int b = 0x80; b <= 0xBF && out->startsAtCharacters_; ++b)
    if (first.set->contains(static_cast<std::uint8_t>(b))) out->startsAtCharacters_ = false;
  TCharSet high;
  high.addRange(0x80, 0xFF);
  out->high_ = std::make_unique<ScanSet>(high);
  return out;
}

void FixedCharacterBits::fill(const std::uint8_t* text, std::size_t length, std::size_t from, Window& out) const {
  const std::size_t bytes = std::min(kWindow + 64, length - from);
  const std::size_t filled = (bytes + 63) / 64;
  const auto bitsOf = [&](const ScanSet& set, Bits& bits) {
    membershipBits(set, text + from, bytes, bits.data());
    std::fill(bits.begin() + static_cast<std::ptrdiff_t>(filled), bits.end(), 0);
  };
  Bits inText, high{}, set;
  firstBits(bytes - 1, inText);
  if (bytes == 0) inText.fill(0);
  const bool characters = std::any_of(steps_.begin(), steps_.end(), [](const Step& s) { return s.character; });
  if (characters) bitsOf(*high_, high);
  // Each pass writes the other array of its pair: exact[0] or [1] holds
  // the bits after the steps so far, likewise maybe.
  Bits exact[2], maybe[2];
  int e = 0, m = 0;
  // After the last step, every position up to the end of the text (the last
  // word, past every position a step reads, stays 0).
  firstBits(bytes, exact[0]);
  if (from + bytes < length) exact[0].fill(~std::uint64_t{0});
  exact[0][kLast] = exact[1][kLast] = maybe[1][kLast] = 0;
  maybe[0] = exact[0];
  const bool anyHigh = characters && std::any_of(high.begin(), high.end(), [](std::uint64_t w) { return w != 0; });
  for (std::size_t k = steps_.size(); k-- > 0;) {
    const Step& step = steps_[k];
    const Bits& ex = exact[e];
    Bits& exTo = exact[e ^ 1];
    const Bits& may = maybe[m];
    Bits& mayTo = maybe[m ^ 1];
    e ^= 1;
    if (!step.character) {
      bitsOf(*step.set, set);
      for (std::size_t w = 0; w < kLast; ++w) exTo[w] = down<1>(ex, w) & set[w];
      if (anyHigh) {
        for (std::size_t w = 0; w < kLast; ++w) mayTo[w] = down<1>(may, w) & set[w];
        m ^= 1;
      }
      continue;
    }
    for (std::size_t w = 0; w < kLast; ++w) exTo[w] = down<1>(ex, w) & inText[w] & ~high[w];
    if (anyHigh) {
      for (std::size_t w = 0; w < kLast; ++w)
        mayTo[w] = (down<1>(may, w) & inText[w]) | ((down<2>(may, w) | down<3>(may, w) | down<4>(may, w)) & high[w]);
      m ^= 1;
    }
  }
  out.ascii = exact[e];
  if (!anyHigh) {
    out.maybe.fill(0);
    return;
  }
  for (std::size_t w = 0; w < kWordsRead; ++w) out.maybe[w] = maybe[m][w] & ~exact[e][w];
}

}  // namespace gleaner::detail
