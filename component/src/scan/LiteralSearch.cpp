// Literal occurrences as bitmaps, and the rarity heuristic that orders tests.
#include "scan/LiteralSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>

#include "scan/WorkCounter.h"

namespace gleaner::detail {
namespace {

// Rough frequencies, per ten thousand bytes, of byte values in text, mark-up
// and logs; what matters is their order.
double frequency(int b) {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> f{};
    for (int c = 0; c < 256; ++c) f[static_cast<std::size_t>(c)] = c < 32 ? 1 : c < 128 ? 20 : 4;
    const char* letters = "etaoinshrdlcumwfgypbvkjxqz";
    const double common[] = {1200, 900, 800, 750, 700, 670, 630, 600, 590, 420, 400, 280, 270,
                             240,  230, 220, 200, 200, 190, 150, 100, 77,  15,  15,  10,  7};
    for (int i = 0; i < 26; ++i) {
      f[static_cast<unsigned char>(letters[i])] = common[i];
      f[static_cast<unsigned char>(letters[i] - 32)] = common[i] / 8;
    }
    f[' '] = 1500;
    f['\n'] = 250;
    f['\r'] = 100;
    f['\t'] = 80;
    for (char c : std::string("<>/=\".,")) f[static_cast<unsigned char>(c)] = 250;
    for (char c : std::string("-_:;'()0123456789")) f[static_cast<unsigned char>(c)] = 120;
    return f;
  }();
  return table[static_cast<std::size_t>(b)];
}

}  // namespace

double commonnessOf(const TCharSet& set) noexcept {
  double sum = 0;
  for (int b = 0; b < 256; ++b)
    if (set.contains(static_cast<std::uint8_t>(b))) sum += frequency(b);
  // The chance that a byte lies in the set: a literal's chance is the
  // product over its bytes, so longer literals come out rarer.
  return std::log((sum + 1e-3) / 10000);
}

Literal::Literal(std::string needle, const std::vector<TCharSet>& accepted,
                 const std::array<std::uint8_t, 256>& fold)
    : needle_(std::move(needle)), fold_(fold) {
  std::map<std::uint8_t, std::size_t> setOf;
  std::vector<double> rarity(needle_.size());
  for (std::size_t i = 0; i < needle_.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(needle_[i]);
    if (setOf.try_emplace(c, sets_.size()).second) sets_.emplace_back(accepted[i]);
    rarity[i] = commonnessOf(accepted[i]);
    commonness_ += rarity[i];
  }
  std::vector<std::size_t> order(needle_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rarity[a] < rarity[b]; });
  const auto setFor = [&](std::size_t i) { return &sets_[setOf[static_cast<std::uint8_t>(needle_[i])]]; };
  for (std::size_t i : order) {
    if (testSets_.size() < kVectorTests) {
      testSets_.push_back(setFor(i));
      testOffsets_.push_back(i);
    }
    if (i < kVectorTests) {
      headSets_.push_back(setFor(i));
      headOffsets_.push_back(i);
    }
  }
  for (std::size_t t = 0; t < headSets_.size(); ++t) filter_.add(headOffsets_[t], headSets_[t]);
  if (needle_.size() > kVectorTests) {
    failure_.assign(needle_.size() + 1, 0);
    std::uint32_t k = 0;
    for (std::size_t i = 1; i < needle_.size(); ++i) {
      while (k > 0 && needle_[i] != needle_[k]) k = failure_[k];
      if (needle_[i] == needle_[k]) ++k;
      failure_[i + 1] = k;
    }
  }
}

bool Literal::occursAt(const std::uint8_t* text) const noexcept {
  const auto* needle = reinterpret_cast<const std::uint8_t*>(needle_.data());
  for (std::size_t i = 0; i < needle_.size(); ++i)
    if (fold_[text[i]] != needle[i]) return false;
  return true;
}

void Literal::occurrences(const std::uint8_t* text, std::size_t length, std::uint64_t* out) const {
  const std::size_t words = (length + 64) / 64;
  const std::size_t m = needle_.size();
  if (m > length) {
    std::fill(out, out + words, 0);
    return;
  }
  const std::size_t starts = length - m + 1;
  if (failure_.empty()) {
    conjunctionBits(testSets_.data(), testOffsets_.data(), testSets_.size(), text, starts, out);
    std::fill(out + (starts + 63) / 64, out + words, 0);
    return;
  }
  std::fill(out, out + words, 0);
  // The vector test of kVectorTests bytes finds the candidates, each then
  // checked whole. Where the checks cost more than the chunk they lie in
  // (a periodic literal over text of its period passes almost every test),
  // the failure-table pass takes the rest of the text, so the whole stays
  // linear.
  const std::size_t chunk = std::max(kCheckedChunk, (4 * m + 63) / 64 * 64);
  std::size_t at = 0;
  for (; at < starts; at += chunk) {
    const std::size_t n = std::min(chunk, starts - at);
    std::uint64_t* bits = out + at / 64;
    conjunctionBits(testSets_.data(), testOffsets_.data(), testSets_.size(), text + at, n, bits);
    std::size_t checked = 0;
    for (std::size_t w = 0; w < (n + 63) / 64 && checked <= n; ++w)
      for (std::uint64_t left = bits[w]; left != 0 && checked <= n; left &= left - 1) {
        const auto bit = static_cast<unsigned>(std::countr_zero(left));
        if (!occursAt(text + at + w * 64 + bit)) bits[w] &= ~(std::uint64_t{1} << bit);
        checked += m;
      }
    if (checked > n) break;
  }
  if (at < starts) {
    std::fill(out + at / 64, out + words, 0);
    failureTablePass(text, length, at, out);
  }
}

void Literal::failureTablePass(const std::uint8_t* text, std::size_t length, std::size_t from,
                               std::uint64_t* out) const {
  // The first byte's set finds where a match can begin while nothing is
  // matched; each byte is read once.
  const std::size_t m = needle_.size();
  const ScanSet& first = sets_[0];
  std::uint32_t k = 0;
  const auto* needle = reinterpret_cast<const std::uint8_t*>(needle_.data());
  for (std::size_t j = from; j < length;) {
    if (k == 0) {
      j = findFirstIn(first, text, j, length);
      if (j == length) break;
    }
    const std::uint8_t c = fold_[text[j]];
    while (k > 0 && c != needle[k]) k = failure_[k];
    if (c == needle[k]) ++k;
    ++j;
    if (k == m) {
      const std::size_t at = j - m;
      out[at >> 6] |= std::uint64_t{1} << (at & 63);
      k = failure_[k];
    }
  }
}

std::size_t Literal::nextCandidate(const std::uint8_t* text, std::size_t length, std::size_t from) const {
  // Within the first kVectorTests bytes when the literal is long.
  const std::size_t span = std::min(needle_.size(), kVectorTests);
  if (span > length) return length;
  const std::size_t starts = length - span + 1;
  std::size_t misses = 0;
  std::size_t block = 64;
  for (std::size_t at = filter_.next(text, from, starts); at < starts; at = filter_.next(text, from, starts)) {
    GLEANER_WORK(1 + (at - from) / 32);
    if (headSets_.size() <= StartFilter::kMaxTests) return at;
    if (misses < kScalarMisses) {
      // One start checked alone, as long as the filter seldom lets through
      // a start that then fails.
      bool all = true;
      for (std::size_t t = 0; t < headSets_.size() && all; ++t)
        all = headSets_[t]->member[text[at + headOffsets_[t]]] != 0;
      if (all) return at;
      ++misses;
      from = at + 1;
      continue;
    }
    // Then every test over a block of starts at once: over a small alphabet
    // the filter's few tests pass every few bytes. The block doubles each
    // time it holds no candidate, so a call costs at most about twice the
    // distance it skips, plus one word.
    const std::size_t n = std::min(block, starts - at);
    std::uint64_t passed[kCandidateWords];
    conjunctionBits(headSets_.data(), headOffsets_.data(), headSets_.size(), text + at, n, passed);
    GLEANER_WORK(n / 32);
    for (std::size_t w = 0; w < (n + 63) / 64; ++w)
      if (passed[w] != 0) return at + w * 64 + static_cast<std::size_t>(std::countr_zero(passed[w]));
    from = at + n;
    block = std::min(2 * block, kCandidateWords * 64);
  }
  GLEANER_WORK(1 + (starts - std::min(from, starts)) / 32);
  return length;
}

}  // namespace gleaner::detail
