// Scans over byte sets: 32 bytes at a time with AVX2 where the processor has
// it (chosen once at run time), a table or memchr loop everywhere else.
#include "scan/ScanSet.h"

#include <algorithm>
#include <bit>
#include <cstring>

// GLEANER_SCALAR_SCAN builds the portable scans alone, so that tests can run
// them on a machine that has AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(GLEANER_SCALAR_SCAN)
#define GLEANER_SCAN_AVX2 1
#include <immintrin.h>
#endif

namespace gleaner::detail {

ScanSet::ScanSet(const TCharSet& set) noexcept {
  std::memset(low, 0, sizeof low);
  std::memset(high, 0, sizeof high);
  for (int b = 0; b < 256; ++b) {
    const bool in = set.contains(static_cast<std::uint8_t>(b));
    member[b] = in ? 1 : 0;
    if (!in) continue;
    ++size;
    single = b;
    const auto bit = static_cast<std::uint8_t>(1u << ((b >> 4) & 7));
    std::uint8_t* half = b < 128 ? low : high;
    half[b & 15] = static_cast<std::uint8_t>(half[b & 15] | bit);
  }
  if (size != 1) single = -1;
  std::memcpy(low + 16, low, 16);
  std::memcpy(high + 16, high, 16);
  lowOnly = size > 0 && std::all_of(high, high + 16, [](std::uint8_t row) { return row == 0; });
  topBit = size == 128 && std::all_of(member + 128, member + 256, [](std::uint8_t in) { return in != 0; });
  for (int c = 'a'; c <= 'z' && size == 2; ++c)
    if (member[c] && member[c - 32]) caseless = c;
}

namespace {

std::size_t findFirstInScalar(const ScanSet& set, const std::uint8_t* text, std::size_t from,
                              std::size_t to) noexcept {
  if (set.single >= 0) {
    const void* hit = std::memchr(text + from, set.single, to - from);
    return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - text) : to;
  }
  while (from < to && !set.member[text[from]]) ++from;
  return from;
}

#ifdef GLEANER_SCAN_AVX2

const bool hasAvx2 = __builtin_cpu_supports("avx2");

// The nibble tables of one set, in both lanes.
struct VectorSet {
  __m256i low, high;
  int single;
  int caseless;
  bool lowOnly;
};

__attribute__((target("avx2"))) inline VectorSet load(const ScanSet& set) noexcept {
  return {_mm256_load_si256(reinterpret_cast<const __m256i*>(set.low)),
          _mm256_load_si256(reinterpret_cast<const __m256i*>(set.high)), set.single, set.caseless,
          set.lowOnly};
}

__attribute__((target("avx2"))) inline __m256i tableLanes(const VectorSet& set, __m256i v) noexcept;

// Bit i of the result: byte i of the 32 in `v` is in the set.
__attribute__((target("avx2"))) inline std::uint32_t membersOf(const VectorSet& set, __m256i v) noexcept {
  if (set.single >= 0)
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(set.single)))));
  if (set.caseless >= 0)
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_or_si256(v, _mm256_set1_epi8(0x20)), _mm256_set1_epi8(static_cast<char>(set.caseless)))));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(tableLanes(set, v)));
}

// Byte i of the result all ones where byte i of `v` is in the set, by its
// nibble tables.
__attribute__((target("avx2"))) inline __m256i tableLanes(const VectorSet& set, __m256i v) noexcept {
  // A shuffle yields 0 where the index byte has its top bit set, so each
  // table answers for its own half of the byte values.
  const __m256i lowHalf = _mm256_shuffle_epi8(set.low, v);
  const __m256i rows =
      set.lowOnly ? lowHalf
                  : _mm256_or_si256(lowHalf, _mm256_shuffle_epi8(
                                                 set.high, _mm256_xor_si256(v, _mm256_set1_epi8(-128))));
  const __m256i bitOf = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                         1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  const __m256i column =
      _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x07));
  const __m256i bit = _mm256_shuffle_epi8(bitOf, column);
  return _mm256_cmpeq_epi8(_mm256_and_si256(rows, bit), bit);
}

// Bit i of the result: byte i of the 32 at `p` is in the set.
__attribute__((target("avx2"))) inline std::uint32_t members(const VectorSet& set,
                                                             const std::uint8_t* p) noexcept {
  return membersOf(set, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

__attribute__((target("avx2"))) std::size_t findFirstInAvx2(const ScanSet& set,
                                                            const std::uint8_t* text,
                                                            std::size_t from,
                                                            std::size_t to) noexcept {
  const VectorSet vector = load(set);
  for (; from + 32 <= to; from += 32)
    if (const std::uint32_t hits = members(vector, text + from))
      return from + static_cast<std::size_t>(__builtin_ctz(hits));
  if (from == to) return to;
  // The rest: the 32 bytes that end at `to`, without those before `from`.
  // The caller's stretch is at least 32 bytes long, so they lie in the text.
  const std::uint32_t hits = members(vector, text + to - 32) >> (32 - (to - from));
  return hits ? from + static_cast<std::size_t>(__builtin_ctz(hits)) : to;
}

// Bit i of the result: byte i of the 32 at `p` is the one in `byte`.
__attribute__((target("avx2"))) inline std::uint32_t equalBytes(__m256i byte,
                                                                const std::uint8_t* p) noexcept {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, byte)));
}

// The same two tests over the 64 bytes at `p`.
__attribute__((target("avx2"))) inline std::uint64_t equalBytes64(__m256i byte, const std::uint8_t* p) noexcept {
  return equalBytes(byte, p) | static_cast<std::uint64_t>(equalBytes(byte, p + 32)) << 32;
}

__attribute__((target("avx2"))) inline std::uint64_t members64(const VectorSet& set,
                                                               const std::uint8_t* p) noexcept {
  return members(set, p) | static_cast<std::uint64_t>(members(set, p + 32)) << 32;
}

// The 64 bits of test t over the bytes at `p`: a byte compare where every
// test is one byte, a table look-up otherwise.
struct SingleBytes {
  __m256i byte[StartFilter::kMaxTests];
  __attribute__((target("avx2"))) std::uint64_t operator()(int t, const std::uint8_t* p) const noexcept {
    return equalBytes64(byte[t], p);
  }
};
struct SetMembers {
  const VectorSet* vector;
  __attribute__((target("avx2"))) std::uint64_t operator()(int t, const std::uint8_t* p) const noexcept {
    return members64(vector[t], p);
  }
};

// Every test on every block of 64 from `from`, without a branch per test:
// a first test that passes now and then would otherwise mispredict at every
// other block. True when a block passed: `from` is then its first start and
// `seen` holds it.
template <int Count, class Test>
__attribute__((target("avx2"))) bool firstPassingBlock(const Test& test, const std::size_t* offsets,
                                                       const std::uint8_t* text, std::size_t& from,
                                                       std::size_t to, StartFilter::Seen& seen) noexcept {
  for (; from + 64 <= to; from += 64) {
    std::uint64_t hits = ~std::uint64_t{0};
    for (int t = 0; t < Count; ++t) hits &= test(t, text + from + offsets[t]);
    if (hits) {
      seen = {from, hits};
      return true;
    }
  }
  return false;
}

// One pass per block over a fixed number of tests, so that the compiler
// keeps every table in a register. The block of 64 where a start passed
// is kept in `seen`.
template <int Count>
__attribute__((target("avx2"))) std::size_t nextStartAvx2(const std::size_t* offsets,
                                                          const ScanSet* const* sets,
                                                          const std::uint8_t* text,
                                                          std::size_t from,
                                                          std::size_t to,
                                                          StartFilter::Seen& seen) noexcept {
  VectorSet vector[Count];
  bool singles = true;
  for (int t = 0; t < Count; ++t) {
    vector[t] = load(*sets[t]);
    singles = singles && sets[t]->single >= 0;
  }
  bool found;
  if (singles) {
    // Single bytes, as in a literal: one compare a test, no table.
    SingleBytes bytes;
    for (int t = 0; t < Count; ++t) bytes.byte[t] = _mm256_set1_epi8(static_cast<char>(sets[t]->single));
    found = firstPassingBlock<Count>(bytes, offsets, text, from, to, seen);
  } else {
    found = firstPassingBlock<Count>(SetMembers{vector}, offsets, text, from, to, seen);
  }
  if (found) return from + static_cast<std::size_t>(__builtin_ctzll(seen.hits));
  for (; from + 32 <= to; from += 32) {
    std::uint32_t hits = ~0u;
    for (int t = 0; t < Count; ++t) hits &= members(vector[t], text + from + offsets[t]);
    if (hits) return from + static_cast<std::size_t>(__builtin_ctz(hits));
  }
  return from;
}

__attribute__((target("avx2"))) std::size_t membershipBitsAvx2(const ScanSet& set,
                                                               const std::uint8_t* text,
                                                               std::size_t length,
                                                               std::uint64_t* out) noexcept {
  std::size_t p = 0;
  if (set.single >= 0) {
    // One byte: one compare, not the nibble tables.
    const __m256i byte = _mm256_set1_epi8(static_cast<char>(set.single));
    for (; p + 64 <= length; p += 64) out[p / 64] = equalBytes64(byte, text + p);
    return p;
  }
  if (set.topBit) {
    // The bytes of 128 and above: their top bits.
    for (; p + 64 <= length; p += 64) {
      const auto lo = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p))));
      const auto hi = static_cast<std::uint32_t>(
          _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p + 32))));
      out[p / 64] = lo | static_cast<std::uint64_t>(hi) << 32;
    }
    return p;
  }
  const VectorSet vector = load(set);
  for (; p + 64 <= length; p += 64) out[p / 64] = members64(vector, text + p);
  return p;
}

// A few sets over the same bytes: each 64 bytes are loaded once, and every
// set's tables stay in registers.
template <std::size_t Count>
__attribute__((target("avx2"))) std::size_t membershipBitsOfEachAvx2(const ScanSet* const* sets,
                                                                     const std::uint8_t* text, std::size_t length,
                                                                     std::uint64_t* const* outs) noexcept {
  VectorSet held[Count];
  bool topBit[Count];
  for (std::size_t s = 0; s < Count; ++s) {
    held[s] = load(*sets[s]);
    topBit[s] = sets[s]->topBit;
  }
  const auto of = [&](std::size_t s, __m256i v) __attribute__((target("avx2"))) {
    return topBit[s] ? static_cast<std::uint32_t>(_mm256_movemask_epi8(v)) : membersOf(held[s], v);
  };
  std::size_t p = 0;
  for (; p + 64 <= length; p += 64) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p + 32));
    for (std::size_t s = 0; s < Count; ++s)
      outs[s][p / 64] = of(s, first) | static_cast<std::uint64_t>(of(s, second)) << 32;
  }
  return p;
}

// A test of firstMissBits as it reads 32 bytes: a set's tables, or, for a
// set of one byte, of a letter in both cases, or of the bytes from 128 or
// below, one compare of the bytes under a mask.
struct HeldTest {
  VectorSet vector;
  __m256i mask, value;  // where not `tables`: (byte & mask) == value
  __m256i marked;       // all ones where a start's miss here counts
  bool tables;
};

__attribute__((target("avx2"))) inline HeldTest holdTest(const ScanSet& set, bool marked) noexcept {
  int mask = 0xFF, value = set.single;
  if (set.caseless >= 0) {
    mask = 0xDF;
    value = set.caseless & 0xDF;
  } else if (set.topBit || (set.size == 128 && set.lowOnly)) {
    mask = 0x80;
    value = set.topBit ? 0x80 : 0;
  }
  return {load(set), _mm256_set1_epi8(static_cast<char>(mask)), _mm256_set1_epi8(static_cast<char>(value)),
          _mm256_set1_epi8(marked ? -1 : 0), value < 0};
}

template <bool kTables>
__attribute__((target("avx2"))) inline __m256i testLanes(const HeldTest& test, const std::uint8_t* p) noexcept {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if (kTables && test.tables) return tableLanes(test.vector, v);
  return _mm256_cmpeq_epi8(_mm256_and_si256(v, test.mask), test.value);
}

// The 32 starts at p of a fixed number of tests, unrolled, every table in
// a register: a start passes or misses in its lane, without a branch.
template <std::size_t Count, bool kTables>
__attribute__((target("avx2"))) inline std::uint32_t firstMiss32(const HeldTest* held, const std::uint8_t* p,
                                                                 std::uint32_t& missed) noexcept {
  __m256i pass = _mm256_set1_epi8(-1), miss = _mm256_setzero_si256();
  for (std::size_t t = 0; t < Count; ++t) {
    const __m256i lanes = testLanes<kTables>(held[t], p + t);
    miss = _mm256_or_si256(miss, _mm256_and_si256(_mm256_andnot_si256(lanes, pass), held[t].marked));
    pass = _mm256_and_si256(pass, lanes);
  }
  missed = static_cast<std::uint32_t>(_mm256_movemask_epi8(miss));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(pass));
}

template <std::size_t Count, bool kTables>
__attribute__((target("avx2"))) std::size_t firstMissBitsAvx2(const HeldTest* tests, const std::uint8_t* text,
                                                              std::size_t starts, std::uint64_t* all,
                                                              std::uint64_t* missed) noexcept {
  // A copy of its own, which no store of bits may change: kept in registers.
  HeldTest held[Count];
  std::copy(tests, tests + Count, held);
  std::size_t p = 0;
  for (; p + 64 <= starts; p += 64) {
    std::uint32_t missLow, missHigh;
    const std::uint32_t low = firstMiss32<Count, kTables>(held, text + p, missLow);
    const std::uint32_t high = firstMiss32<Count, kTables>(held, text + p + 32, missHigh);
    all[p / 64] = low | static_cast<std::uint64_t>(high) << 32;
    missed[p / 64] = missLow | static_cast<std::uint64_t>(missHigh) << 32;
  }
  return p;
}

template <std::size_t Count>
__attribute__((target("avx2"))) std::size_t firstMissBitsAvx2(const ScanSet* const* sets, const bool* marked,
                                                              const std::uint8_t* text, std::size_t starts,
                                                              std::uint64_t* all, std::uint64_t* missed) noexcept {
  HeldTest held[Count];
  bool tables = false;
  for (std::size_t t = 0; t < Count; ++t) {
    held[t] = holdTest(*sets[t], marked[t]);
    tables = tables || held[t].tables;
  }
  return tables ? firstMissBitsAvx2<Count, true>(held, text, starts, all, missed)
                : firstMissBitsAvx2<Count, false>(held, text, starts, all, missed);
}

// Any number of tests, up to the first that no start passes.
__attribute__((target("avx2"))) std::size_t firstMissBitsAvx2(const ScanSet* const* sets, const bool* marked,
                                                              std::size_t tests, const std::uint8_t* text,
                                                              std::size_t starts, std::uint64_t* all,
                                                              std::uint64_t* missed) noexcept {
  switch (tests) {
    case 1: return firstMissBitsAvx2<1>(sets, marked, text, starts, all, missed);
    case 2: return firstMissBitsAvx2<2>(sets, marked, text, starts, all, missed);
    case 3: return firstMissBitsAvx2<3>(sets, marked, text, starts, all, missed);
    case 4: return firstMissBitsAvx2<4>(sets, marked, text, starts, all, missed);
    default: break;
  }
  HeldTest held[kMostMissTests];
  for (std::size_t t = 0; t < tests; ++t) held[t] = holdTest(*sets[t], marked[t]);
  std::size_t p = 0;
  for (; p + 32 <= starts; p += 32) {
    __m256i pass = _mm256_set1_epi8(-1), miss = _mm256_setzero_si256();
    for (std::size_t t = 0; t < tests && !_mm256_testz_si256(pass, pass); ++t) {
      const __m256i lanes = testLanes<true>(held[t], text + p + t);
      miss = _mm256_or_si256(miss, _mm256_and_si256(_mm256_andnot_si256(lanes, pass), held[t].marked));
      pass = _mm256_and_si256(pass, lanes);
    }
    const auto passing = static_cast<std::uint32_t>(_mm256_movemask_epi8(pass));
    const auto missing = static_cast<std::uint32_t>(_mm256_movemask_epi8(miss));
    if (p % 64 == 0) {
      all[p / 64] = passing;
      missed[p / 64] = missing;
    } else {
      all[p / 64] |= static_cast<std::uint64_t>(passing) << 32;
      missed[p / 64] |= static_cast<std::uint64_t>(missing) << 32;
    }
  }
  return p - p % 64;
}

__attribute__((target("avx2"))) std::size_t conjunctionBitsAvx2(const ScanSet* const* sets,
                                                                const std::size_t* offsets,
                                                                std::size_t tests,
                                                                const std::uint8_t* text,
                                                                std::size_t starts,
                                                                std::uint64_t* out) noexcept {
  constexpr std::size_t kHeld = 4;
  std::size_t p = 0;
  bool singles = tests <= kHeld;
  for (std::size_t t = 0; t < tests && singles; ++t) singles = sets[t]->single >= 0;
  if (singles) {
    // Single bytes, as in a literal: one compare a test and no branch.
    __m256i byte[kHeld];
    for (std::size_t t = 0; t < tests; ++t) byte[t] = _mm256_set1_epi8(static_cast<char>(sets[t]->single));
    for (; p + 64 <= starts; p += 64) {
      std::uint64_t bits = ~std::uint64_t{0};
      for (std::size_t t = 0; t < tests; ++t) bits &= equalBytes64(byte[t], text + p + offsets[t]);
      out[p / 64] = bits;
    }
    return p;
  }
  VectorSet held[kHeld];
  for (std::size_t t = 0; t < tests && t < kHeld; ++t) held[t] = load(*sets[t]);
  for (; p + 64 <= starts; p += 64) {
    std::uint64_t bits = ~std::uint64_t{0};
    for (std::size_t t = 0; t < tests && bits; ++t)
      bits &= members64(t < kHeld ? held[t] : load(*sets[t]), text + p + offsets[t]);
    out[p / 64] = bits;
  }
  return p;
}

#endif

}  // namespace

void membershipBits(const ScanSet& set, const std::uint8_t* text, std::size_t length,
                    std::uint64_t* out) noexcept {
  std::size_t p = 0;
#ifdef GLEANER_SCAN_AVX2
  if (hasAvx2) p = membershipBitsAvx2(set, text, length, out);
#endif
  for (; p < length; p += 64) {
    std::uint64_t bits = 0;
    const std::size_t n = std::min<std::size_t>(64, length - p);
    for (std::size_t i = 0; i < n; ++i) bits |= static_cast<std::uint64_t>(set.member[text[p + i]]) << i;
    out[p / 64] = bits;
  }
}

void membershipBitsOfEach(const ScanSet* const* sets, std::size_t count, const std::uint8_t* text,
                          std::size_t length, std::uint64_t* const* outs) noexcept {
  std::size_t p = 0;
#ifdef GLEANER_SCAN_AVX2
  if (hasAvx2) {
    switch (count) {
      case 1: p = membershipBitsOfEachAvx2<1>(sets, text, length, outs); break;
      case 2: p = membershipBitsOfEachAvx2<2>(sets, text, length, outs); break;
      case 3: p = membershipBitsOfEachAvx2<3>(sets, text, length, outs); break;
      case 4: p = membershipBitsOfEachAvx2<4>(sets, text, length, outs); break;
      default: break;
    }
  }
#endif
  // The bytes left: the last, short of a word, or all where no pass took them.
  for (std::size_t s = 0; s < count; ++s) membershipBits(*sets[s], text + p, length - p, outs[s] + p / 64);
}

void firstMissBits(const ScanSet* const* sets, const bool* marked, std::size_t tests, const std::uint8_t* text,
                   std::size_t starts, std::uint64_t* all, std::uint64_t* missed) noexcept {
  std::size_t p = 0;
#ifdef GLEANER_SCAN_AVX2
  if (hasAvx2) p = firstMissBitsAvx2(sets, marked, tests, text, starts, all, missed);
#endif
  for (; p < starts; p += 64) {
    std::uint64_t pass = 0, miss = 0;
    const std::size_t n = std::min<std::size_t>(64, starts - p);
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t t = 0;
      while (t < tests && sets[t]->member[text[p + i + t]]) ++t;
      pass |= static_cast<std::uint64_t>(t == tests) << i;
      miss |= static_cast<std::uint64_t>(t < tests && marked[t]) << i;
    }
    all[p / 64] = pass;
    missed[p / 64] = miss;
  }
}

void conjunctionBits(const ScanSet* const* sets, const std::size_t* offsets, std::size_t tests,
                     const std::uint8_t* text, std::size_t starts, std::uint64_t* out) noexcept {
  std::size_t p = 0;
#ifdef GLEANER_SCAN_AVX2
  if (hasAvx2) p = conjunctionBitsAvx2(sets, offsets, tests, text, starts, out);
#endif
  for (; p < starts; p += 64) {
    std::uint64_t bits = 0;
    const std::size_t n = std::min<std::size_t>(64, starts - p);
    for (std::size_t i = 0; i < n; ++i) {
      bool all = true;
      for (std::size_t t = 0; t < tests && all; ++t) all = sets[t]->member[text[p + i + offsets[t]]] != 0;
      bits |= static_cast<std::uint64_t>(all) << i;
    }
    out[p / 64] = bits;
  }
}

#ifdef GLEANER_SCAN_AVX2
namespace {
const bool hasPopcnt = __builtin_cpu_supports("popcnt");

__attribute__((target("popcnt"))) std::size_t countBitsPopcnt(const std::uint64_t* words, std::size_t n) noexcept {
  std::size_t count = 0;
  for (std::size_t w = 0; w < n; ++w) count += static_cast<std::size_t>(__builtin_popcountll(words[w]));
  return count;
}
}  // namespace
#endif

std::size_t countBits(const std::uint64_t* words, std::size_t n) noexcept {
#ifdef GLEANER_SCAN_AVX2
  if (hasPopcnt) return countBitsPopcnt(words, n);
#endif
  std::size_t count = 0;
  for (std::size_t w = 0; w < n; ++w) count += static_cast<std::size_t>(std::popcount(words[w]));
  return count;
}

std::size_t findFirstIn(const ScanSet& set, const std::uint8_t* text, std::size_t from,
                        std::size_t to) noexcept {
  if (from >= to) return to;
#ifdef GLEANER_SCAN_AVX2
  if (hasAvx2 && to - from >= 32) {
    // Past a first stretch, one byte goes to the C library's memchr, tuned
    // for each processor (wider vectors where it has them); a near byte is
    // found sooner without the call.
    constexpr std::size_t kInline = 512;
    if (set.single < 0 || to - from < 2 * kInline) return findFirstInAvx2(set, text, from, to);
    const std::size_t near = findFirstInAvx2(set, text, from, from + kInline);
    return near < from + kInline ? near : findFirstInScalar(set, text, from + kInline, to);
  }
#endif
  return findFirstInScalar(set, text, from, to);
}

void StartFilter::add(std::size_t offset, const ScanSet* set) noexcept {
  if (count_ == kMaxTests) return;
  offsets_[count_] = offset;
  sets_[count_] = set;
  ++count_;
}

bool StartFilter::passes(const std::uint8_t* text, std::size_t start) const noexcept {
  for (int t = 0; t < count_; ++t)
    if (!sets_[t]->member[text[start + offsets_[t]]]) return false;
  return true;
}

std::size_t StartFilter::next(const std::uint8_t* text, std::size_t from,
                              std::size_t to) const noexcept {
  Seen none;
  return next(text, from, to, none);
}

std::size_t StartFilter::next(const std::uint8_t* text, std::size_t from, std::size_t to,
                              Seen& seen) const noexcept {
  if (from >= seen.at && from - seen.at < 64) {
    const std::uint64_t hits = seen.hits & (~std::uint64_t{0} << (from - seen.at));
    if (hits) return std::min(to, seen.at + static_cast<std::size_t>(__builtin_ctzll(hits)));
    from = seen.at + 64;  // nothing else in the block passes
    if (from >= to) return to;
  }
  if (count_ == 0) return from < to ? from : to;
  if (count_ == 1 && sets_[0]->single >= 0) {
    if (from >= to) return to;
    const std::uint8_t* base = text + offsets_[0];
    const void* hit = std::memchr(base + from, sets_[0]->single, to - from);
    return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - base) : to;
  }
#ifdef GLEANER_SCAN_AVX2
  if (hasAvx2) {
    switch (count_) {
      case 1: from = nextStartAvx2<1>(offsets_, sets_, text, from, to, seen); break;
      case 2: from = nextStartAvx2<2>(offsets_, sets_, text, from, to, seen); break;
      default: from = nextStartAvx2<3>(offsets_, sets_, text, from, to, seen); break;
    }
    if (from >= seen.at && from - seen.at < 64) return from;  // found in a block, tested there
  }
#endif
  while (from < to) {
    if (passes(text, from)) return from;
    ++from;
    if (sets_[0]->single >= 0 && from < to) {
      const std::uint8_t* base = text + offsets_[0];
      const void* hit = std::memchr(base + from, sets_[0]->single, to - from);
      if (!hit) return to;
      from = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - base);
    }
  }
  return to;
}

}  // namespace gleaner::detail
