// The starts whose characters are all ASCII are those where every step's
// byte at its offset passes, a character step's one below 128: one pass of
// tests a word of starts at a time. The starts that first fail at a
// character step, at a byte of 128 or more, might still match. Where those
// are many in a window, a backward chain over the steps narrows them: bit q
// after steps k.. where they might complete from q, a character step taking
// any byte, or, at a byte of 128 or more, 2 to 4 bytes (a superset of the
// characters there).
#include "engines/span/FixedCharacterBits.h"

#include <algorithm>

namespace gleaner::detail {
namespace {

constexpr std::size_t kWordsRead = FixedCharacterBits::kWordsRead;
using Bits = FixedCharacterBits::Bits;

// The word of bits moved down by D positions (bit i of it is bit i + D),
// `on` the word after it.
template <std::size_t D>
std::uint64_t down(std::uint64_t word, std::uint64_t on) {
  static_assert(D > 0 && D < 64);
  return (word >> D) | (on << (64 - D));
}

constexpr std::size_t kLast = kWordsRead - 1;

// Bits 0..n (n + 1 of them, at most all).
void firstBits(std::size_t n, Bits& out) {
  const std::size_t full = std::min((n + 1) / 64, kWordsRead);
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(full), ~std::uint64_t{0});
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(full), out.end(), 0);
  if (full < kWordsRead) out[full] = (std::uint64_t{1} << ((n + 1) % 64)) - 1;
}

// Starts of a window that walk on, at most, before the chain narrows them.
constexpr std::size_t kWalkedAtMost = 32;

}  // namespace

std::unique_ptr<FixedCharacterBits> FixedCharacterBits::forPlan(const SearchPlan& plan) {
  if (plan.neverMatches || plan.steps.empty() || plan.maxLength < 0 ||
      plan.maxLength > static_cast<std::int64_t>(kLongest))
    return nullptr;
  auto out = std::unique_ptr<FixedCharacterBits>(new FixedCharacterBits);
  std::vector<TCharSet> held;
  const auto setOf = [&](const TCharSet& set) {
    const auto at = std::find(held.begin(), held.end(), set);
    if (at != held.end()) return static_cast<std::size_t>(at - held.begin());
    held.push_back(set);
    out->sets_.push_back(std::make_unique<ScanSet>(set));
    return held.size() - 1;
  };
  TCharSet high;
  high.addRange(0x80, 0xFF);
  for (const PlanStep& step : plan.steps) {
    if (step.count <= 0 || (step.characters && !step.codes.isAll())) return nullptr;
    const std::size_t set = setOf(step.characters ? high : step.accepted);
    for (std::int64_t i = 0; i < step.count; ++i) out->steps_.push_back({step.characters, set});
    if (step.characters) out->high_ = set;
  }
  for (const auto& set : out->sets_) out->setList_.push_back(set.get());
  TCharSet belowTop;
  belowTop.addRange(0x00, 0x7F);
  out->belowTop_ = std::make_unique<ScanSet>(belowTop);
  out->characterAt_ = std::make_unique<bool[]>(out->steps_.size());
  for (std::size_t k = 0; k < out->steps_.size(); ++k) {
    const Step& step = out->steps_[k];
    out->tests_.push_back(step.character ? out->belowTop_.get() : out->sets_[step.set].get());
    out->characterAt_[k] = step.character;
  }
  // A continuation byte may lie inside a character: a first step that takes
  // none begins a character wherever it passes.
  const Step& first = out->steps_.front();
  out->startsAtCharacters_ = !first.character;
  for (int b = 0x80; b <= 0xBF && out->startsAtCharacters_; ++b)
    if (out->sets_[first.set]->contains(static_cast<std::uint8_t>(b))) out->startsAtCharacters_ = false;
  return out;
}

namespace {

// One step of a chain over the words below kLast: `to` the bits of the
// positions before those of `from` a step takes (`mask`). Plain loops over
// separate arrays, which the compiler runs a vector of words at a time.
void byteStep(const std::uint64_t* __restrict from, const std::uint64_t* __restrict mask,
              std::uint64_t* __restrict to) {
  for (std::size_t w = 0; w < kLast; ++w) to[w] = down<1>(from[w], from[w + 1]) & mask[w];
}

// A character step of the second chain: 1 byte on, or 2 to 4 at a byte of
// 128 or more.
void characterStep(const std::uint64_t* __restrict from, const std::uint64_t* __restrict inText,
                   const std::uint64_t* __restrict high, std::uint64_t* __restrict to) {
  for (std::size_t w = 0; w < kLast; ++w) {
    const std::uint64_t here = from[w], on = from[w + 1];
    const std::uint64_t far = down<2>(here, on) | down<3>(here, on) | down<4>(here, on);
    to[w] = (down<1>(here, on) & inText[w]) | (far & high[w]);
  }
}

}  // namespace

bool FixedCharacterBits::fill(const std::uint8_t* text, std::size_t length, std::size_t from, Window& out) const {
  // Every match takes a byte a step at least: later starts have none.
  const std::size_t steps = steps_.size();
  const std::size_t starts = length - from >= steps ? std::min(kWindow, length - from - steps + 1) : 0;
  firstMissBits(tests_.data(), characterAt_.get(), steps, text + from, starts, out.ascii.data(), out.maybe.data());
  const auto filled = static_cast<std::ptrdiff_t>((starts + 63) / 64);
  std::fill(out.ascii.begin() + filled, out.ascii.end(), 0);
  std::fill(out.maybe.begin() + filled, out.maybe.end(), 0);
  std::uint64_t any = 0;
  for (const std::uint64_t word : out.maybe) any |= word;
  if (any == 0) return false;
  if (countBits(out.maybe.data(), kWordsRead) > kWalkedAtMost) narrow(text, length, from, out);
  return true;
}

void FixedCharacterBits::narrow(const std::uint8_t* text, std::size_t length, std::size_t from, Window& out) const {
  const std::size_t bytes = std::min(kWindow + 64, length - from);
  const std::size_t filled = (bytes + 63) / 64;
  out.members.resize(sets_.size());
  std::uint64_t* outs[kLongest + 1];
  for (std::size_t s = 0; s < sets_.size(); ++s) outs[s] = out.members[s].data();
  membershipBitsOfEach(setList_.data(), sets_.size(), text + from, bytes, outs);
  for (Bits& bits : out.members) std::fill(bits.begin() + static_cast<std::ptrdiff_t>(filled), bits.end(), 0);
  Bits inText;
  firstBits(bytes - 1, inText);
  // After the last step, every position up to the end of the text (the last
  // word, past every position a step reads, stays 0). Each step writes the
  // other array of the pair.
  Bits chain[2];
  firstBits(bytes, chain[0]);
  if (from + bytes < length) chain[0].fill(~std::uint64_t{0});
  chain[0][kLast] = chain[1][kLast] = 0;
  int c = 0;
  const Bits& high = out.members[high_];
  for (std::size_t k = steps_.size(); k-- > 0;) {
    const Step& step = steps_[k];
    if (step.character)
      characterStep(chain[c].data(), inText.data(), high.data(), chain[c ^ 1].data());
    else
      byteStep(chain[c].data(), out.members[step.set].data(), chain[c ^ 1].data());
    c ^= 1;
  }
  for (std::size_t w = 0; w < kWordsRead; ++w) out.maybe[w] &= chain[c][w];
}

}  // namespace gleaner::detail
