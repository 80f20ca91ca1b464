// The bits from 32 bytes at a time with AVX2 where the processor has it
// (asked once), a byte at a time elsewhere.
#include "CodePointCounts.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GLEANER_COUNT_AVX2 1
#include <immintrin.h>
#endif

namespace gleaner::python {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte counts as a start, including
// 0xFF, which no valid sequence contains.
constexpr bool begins(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Bit i stands for byte i, so n may be at most 64; bits from n upward stay zero.
std::uint64_t leadBitsPortable(const char* p, std::size_t n) noexcept {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < n; ++i) bits |= static_cast<std::uint64_t>(begins(p[i])) << i;
  return bits;
}

#ifdef GLEANER_COUNT_AVX2
// Asked at the first count: a static initializer of the module may run
// before the one that reads the processor's features.
bool hasAvx2() noexcept {
  static const bool has = [] {
    __builtin_cpu_init();
    // Both features are required because countWordsAvx2 is compiled for both.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}

// As signed bytes, continuation bytes are those below -64.
__attribute__((target("avx2"))) inline std::uint64_t leadBits64(const char* p) noexcept {
  // Continuation bytes 0x80 to 0xBF are -128 to -65 when signed, so "greater than -65" marks
  // exactly the bytes that begin a character.
  const __m256i lastContinuation = _mm256_set1_epi8(-65);
  // The mask comes back as a signed int; without the unsigned cast, a set bit 31 would spread into
  // the upper half.
  const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpgt_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), lastContinuation)));
  const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(
      _mm256_cmpgt_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), lastContinuation)));
  return low | static_cast<std::uint64_t>(high) << 32;
}

__attribute__((target("avx2,popcnt"))) std::uint64_t countWordsAvx2(const char* p, std::size_t words,
                                                                    std::uint64_t* bits, std::uint64_t* before,
                                                                    std::uint64_t base) noexcept {
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t leads = leadBits64(p + 64 * w);
    if (bits) bits[w] = leads;
    before[w] = base;
    base += static_cast<std::uint64_t>(__builtin_popcountll(leads));
  }
  return base;
}
#endif

}  // namespace

std::uint64_t leadBits(const char* p, std::size_t n) noexcept {
#ifdef GLEANER_COUNT_AVX2
  // The vector path always loads 64 bytes, so a shorter tail goes byte by byte and nothing past it
  // is read.
  if (n == 64 && hasAvx2()) return leadBits64(p);
#endif
  return leadBitsPortable(p, n);
}

// Stores in before[w] the starts preceding word w, counted on from base, and returns the total
// after the last word. Two words of ASCII with base 10 store 10 and 74 and return 138. A null bits
// skips the masks.
std::uint64_t countWords(const char* p, std::size_t words, std::uint64_t* bits, std::uint64_t* before,
                         std::uint64_t base) noexcept {
#ifdef GLEANER_COUNT_AVX2
  if (hasAvx2()) return countWordsAvx2(p, words, bits, before, base);
#endif
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t leads = leadBitsPortable(p + 64 * w, 64);
    if (bits) bits[w] = leads;
    before[w] = base;
    base += static_cast<std::uint64_t>(std::popcount(leads));
  }
  return base;
}

// Loads the chunk at begin_, which must not lie past the end of the text, or the subtraction
// wraps. For 130 remaining bytes, entries 0 and 1 are whole words, entry 2 the 2-byte tail and
// entry 3 the closing one.
void AscendingIndex::fill() noexcept {
  const std::size_t bytes = std::min(kChunk, text_.size() - begin_);
  const std::size_t whole = bytes / 64;
  std::uint64_t end = countWords(text_.data() + begin_, whole, bits_, before_, base_);
  std::size_t words = whole;
  if (bytes % 64 != 0) {
    bits_[words] = leadBits(text_.data() + begin_ + 64 * whole, bytes % 64);
    before_[words] = end;
    end += static_cast<std::uint64_t>(std::popcount(bits_[words]));
    ++words;
  }
  // The closing entry has no bits and carries the count at the chunk's end, so both arrays need
  // one slot beyond the words.
  bits_[words] = 0;
  before_[words] = end;
}

void AscendingIndex::next() noexcept {
  // Must be read before fill() overwrites before_.
  base_ = before_[kWords];  // a chunk left behind is a whole one
  begin_ += kChunk;
  fill();
}

}  // namespace gleaner::python
