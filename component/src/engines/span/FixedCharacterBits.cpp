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

// Word w of bits moved down by D positions (bit i of it is bit i + D).
template <std::size_t D>
std::uint64_t down(const Bits& bits, std::size_t w) {
  static_assert(D > 0 && D < 64);
  return (bits[w] >> D) | (w + 1 < kWordsRead ? bits[w + 1] << (64 - D) : 0);
}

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
  const auto bitsOf = [&](const ScanSet& set, Bits& bits) {
    bits.fill(0);
    membershipBits(set, text + from, bytes, bits.data());
  };
  Bits inText, high{}, set;
  firstBits(bytes - 1, inText);
  if (bytes == 0) inText.fill(0);
  const bool characters = std::any_of(steps_.begin(), steps_.end(), [](const Step& s) { return s.character; });
  if (characters) bitsOf(*high_, high);
  Bits& exact = out.ascii;
  Bits& maybe = out.maybe;
  // After the last step, every position up to the end of the text.
  firstBits(bytes, exact);
  if (from + bytes < length) exact.fill(~std::uint64_t{0});
  maybe = exact;
  // Each pass reads a word and the next: the words go up, each written after
  // its own and the next one's bits are read.
  const bool anyHigh = characters && std::any_of(high.begin(), high.end(), [](std::uint64_t w) { return w != 0; });
  for (std::size_t k = steps_.size(); k-- > 0;) {
    const Step& step = steps_[k];
    if (!step.character) {
      bitsOf(*step.set, set);
      for (std::size_t w = 0; w < kWordsRead; ++w) exact[w] = down<1>(exact, w) & set[w];
      if (anyHigh)
        for (std::size_t w = 0; w < kWordsRead; ++w) maybe[w] = down<1>(maybe, w) & set[w];
      continue;
    }
    for (std::size_t w = 0; w < kWordsRead; ++w) exact[w] = down<1>(exact, w) & inText[w] & ~high[w];
    if (anyHigh)
      for (std::size_t w = 0; w < kWordsRead; ++w)
        maybe[w] = (down<1>(maybe, w) & inText[w]) | ((down<2>(maybe, w) | down<3>(maybe, w) | down<4>(maybe, w)) & high[w]);
  }
  if (!anyHigh) {
    maybe.fill(0);
    return;
  }
  for (std::size_t w = 0; w < kWordsRead; ++w) maybe[w] &= ~exact[w];
}

}  // namespace gleaner::detail
