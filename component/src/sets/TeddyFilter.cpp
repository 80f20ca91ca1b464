/*
 * Narrows a text to the positions where one of a small set of keys may begin, with a bit mask of
 * the buckets whose keys to check there. The constructor deals the keyed patterns into buckets and
 * fills both the nibble tables, which the scan reads, and the entries, which settle a candidate.
 * The scan takes whole blocks of 32 positions with AVX2, then the rest one by one from the same
 * tables. It leaves the filter unchanged; a caller whose room runs out calls again from the
 * returned position.
 */
#include "sets/TeddyFilter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "strategy/SetChoice.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(GLEANER_SCALAR_SCAN)
#define GLEANER_TEDDY_AVX2 1
#include <immintrin.h>
#endif

namespace gleaner::detail {

namespace {

#ifdef GLEANER_TEDDY_AVX2
const bool hasAvx2 = __builtin_cpu_supports("avx2");
#endif

// The bytes a key takes at each of its positions, once folded, and whether
// a position takes every byte the folded text shows (a hole).
struct KeyBytes {
  std::array<std::vector<std::uint8_t>, 4> bytes;
  std::array<bool, 4> any{};
};

KeyBytes bytesOf(const SetKey& key, std::uint8_t foldBit) {
  KeyBytes out;
  // With one bit forced on by folding, a byte has only 128 possible values, so 128 distinct ones
  // already accept everything.
  const std::size_t every = foldBit ? 128 : 256;
  for (unsigned i = 0; i < key.width; ++i) {
    bool seen[256] = {};
    // Values hold the text's first byte lowest: 0x6261 shows 0x61 at position 0 and 0x62 at
    // position 1.
    for (const std::uint32_t v : key.values) seen[(v >> (8 * i)) & 0xFF] = true;
    for (unsigned b = 0; b < 256; ++b)
      if (seen[b]) out.bytes[i].push_back(static_cast<std::uint8_t>(b));
    out.any[i] = out.bytes[i].size() >= every;
  }
  // A key shorter than 4 bytes must not be ruled out by what follows it, so the positions past its
  // width accept any byte.
  for (unsigned i = key.width; i < 4; ++i) out.any[i] = true;
  return out;
}

}  // namespace

bool TeddyFilter::scans(std::size_t keys) noexcept {
#ifdef GLEANER_TEDDY_AVX2
  return keys > 0 && keys <= kMostTeddyKeys && hasAvx2;
#else
  (void)keys;
  return false;
#endif
}

TeddyFilter::TeddyFilter(const std::vector<SetKey>& keys, std::uint8_t foldBit) : fold_(foldBit) {
  std::vector<std::size_t> keyed;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].kind == SetKey::Kind::keyed) keyed.push_back(i);
  if (!scans(keyed.size())) return;
  empty_ = false;
  // Keys of like first bytes share a bucket, so that its nibble tables stay
  // narrow.
  const auto firstByte = [&](std::size_t k) { return keys[k].values[0] & 0xFF; };
  std::stable_sort(keyed.begin(), keyed.end(),
                   [&](std::size_t a, std::size_t b) { return firstByte(a) < firstByte(b); });
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    // Spreads the sorted keys evenly and in order: 16 keys fall two to a bucket, 3 keys go to
    // buckets 0, 2 and 5. As k is below the count, b stays below 8.
    const std::size_t b = k * kBuckets / keyed.size();
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << b);
    const SetKey& key = keys[keyed[k]];
    const KeyBytes at = bytesOf(key, foldBit);
    for (std::size_t i = 0; i < kPositions; ++i) {
      for (unsigned n = 0; n < 16; ++n) {
        bool low = at.any[i], high = at.any[i];
        // Nibbles are recorded apart, so a bucket accepts mixtures too: 0x61 and 0x72 together
        // also let 0x62 and 0x71 through. Hence a candidate still has to be checked against the
        // entries.
        for (const std::uint8_t byte : at.bytes[i]) {
          low = low || (byte & 15) == n;
          high = high || (byte >> 4) == n;
        }
        // The byte shuffle looks up within each 128-bit half on its own, so both halves need the
        // same 16 entries.
        if (low) low_[i][n] = low_[i][n + 16] = static_cast<std::uint8_t>(low_[i][n] | bit);
        if (high) high_[i][n] = high_[i][n + 16] = static_cast<std::uint8_t>(high_[i][n] | bit);
      }
    }
    // One entry a combination of the values at its positions but a hole,
    // which the mask leaves out.
    std::uint64_t keep = 0;
    for (unsigned i = 0; i < key.width; ++i)
      if (!at.any[i]) keep |= std::uint64_t{0xFF} << (8 * i);
    std::vector<std::uint64_t> seen;
    for (const std::uint32_t v : key.values) {
      // Values that differ only in a hole become equal here, and one entry stands for them all.
      const std::uint64_t value = v & keep;
      if (std::find(seen.begin(), seen.end(), value) != seen.end()) continue;
      seen.push_back(value);
      entries_[b].push_back({key.windowMask | keep, key.windowValue | value, static_cast<std::uint32_t>(keyed[k])});
    }
  }
}

#ifdef GLEANER_TEDDY_AVX2
namespace {

__attribute__((target("avx2"))) inline __m256i bucketsAt(const std::uint8_t* p, __m256i fold, __m256i low,
                                                         __m256i high, __m256i nibble) noexcept {
  const __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), fold);
  // The shuffle yields 0 for an index byte with its top bit set, so bytes from 0x80 up must be cut
  // to their low nibble first.
  const __m256i lo = _mm256_shuffle_epi8(low, _mm256_and_si256(v, nibble));
  // The shift works on 16-bit units and draws bits of the neighbouring byte into the upper nibble;
  // the mask removes them.
  const __m256i hi = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  return _mm256_and_si256(lo, hi);
}

__attribute__((target("avx2"))) std::size_t candidatesAvx2(const std::uint8_t (*low)[32],
                                                           const std::uint8_t (*high)[32], std::uint8_t foldBit,
                                                           const std::uint8_t* text, std::size_t from,
                                                           std::size_t fast, std::size_t* positions,
                                                           std::uint8_t* buckets, std::size_t room,
                                                           std::size_t& found) noexcept {
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(foldBit));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  __m256i lows[4], highs[4];
  for (int i = 0; i < 4; ++i) {
    lows[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(low[i]));
    highs[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(high[i]));
  }
  std::size_t p = from;
  // A block is taken only where its 32 candidates fit.
  for (; p < fast && found + 32 <= room; p += 32) {
    __m256i r = bucketsAt(text + p, fold, lows[0], highs[0], nibble);
    r = _mm256_and_si256(r, bucketsAt(text + p + 1, fold, lows[1], highs[1], nibble));
    r = _mm256_and_si256(r, bucketsAt(text + p + 2, fold, lows[2], highs[2], nibble));
    r = _mm256_and_si256(r, bucketsAt(text + p + 3, fold, lows[3], highs[3], nibble));
    auto hits = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(r, _mm256_setzero_si256())));
    if (hits == 0) continue;
    alignas(32) std::uint8_t lanes[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), r);
    for (; hits != 0; hits &= hits - 1) {
      const unsigned j = static_cast<unsigned>(std::countr_zero(hits));
      positions[found] = p + j;
      buckets[found++] = lanes[j];
    }
  }
  return p;
}

}  // namespace
#endif

std::size_t TeddyFilter::candidates(const std::uint8_t* text, std::size_t size, std::size_t from, std::size_t to,
                                    std::size_t* positions, std::uint8_t* buckets, std::size_t room,
                                    std::size_t& found) const noexcept {
  std::size_t p = from;
#ifdef GLEANER_TEDDY_AVX2
  // Vectors read 35 bytes from a block's first position.
  const std::size_t fast = size >= 35 ? std::min(to, size - 35 + 1) : from;
  if (hasAvx2 && fast > from) {
    // Only whole blocks go to the vector loop, which would otherwise step past `fast`. For 100
    // bytes searched from 0 to the end, `fast` is 66: two blocks cover 0 to 63, and the loop below
    // takes 64 to 99.
    const std::size_t blocks = (fast - from) / 32;
    const std::size_t vectored = from + blocks * 32;
    p = candidatesAvx2(low_, high_, fold_, text, from, vectored, positions, buckets, room, found);
    // A block needs 32 free slots, so a few may still be free here. With fewer than 32 free at the
    // start, `from` itself comes back, and the caller must make room to get further.
    if (p < vectored) return p;  // the room is full
  }
#endif
  // The last positions, one at a time, the bytes past the text as zeros.
  for (; p < to && found < room; ++p) {
    std::uint8_t r = 0xFF;
    for (std::size_t i = 0; i < kPositions && r != 0; ++i) {
      const std::uint8_t b = p + i < size ? static_cast<std::uint8_t>(text[p + i] | fold_) : 0;
      r = static_cast<std::uint8_t>(r & low_[i][b & 15] & high_[i][b >> 4]);
    }
    if (r != 0) {
      positions[found] = p;
      buckets[found++] = r;
    }
  }
  return p;
}

}  // namespace gleaner::detail
