// One walk over the bytes of 128 and above, in order: such a byte begins a
// character unless the character decoded last still holds it; every ASCII
// byte begins one of its own.
#include "scan/CharacterBits.h"

#include <algorithm>
#include <vector>

#include "compile/Utf8.h"
#include "scan/ScanSet.h"

namespace gleaner::detail {
namespace {

const ScanSet& highBytes() {
  static const ScanSet set = [] {
    TCharSet high;
    high.addRange(0x80, 0xFF);
    return ScanSet(high);
  }();
  return set;
}

// Calls visit(p, n, code) for every character of 128 or more at its first
// byte, in order; `high` holds the text's bytes of 128 and above.
template <class Visit>
void forEachWideCharacter(const std::uint8_t* text, std::size_t length, const std::uint64_t* high, Visit&& visit) {
  std::size_t inside = 0;  // the positions before it are the last character's or earlier
  for (std::size_t w = 0; w * 64 < length; ++w) {
    for (std::uint64_t bits = high[w]; bits != 0; bits &= bits - 1) {
      const std::size_t p = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      if (p < inside) continue;
      char32_t code;
      const std::size_t n = decodeAt(text, length, p, code);
      visit(p, n, code);
      inside = p + n;
    }
  }
}

void setBit(std::uint64_t* bits, std::size_t p) { bits[p / 64] |= std::uint64_t{1} << (p % 64); }

}  // namespace

void characterStarts(const std::uint8_t* text, std::size_t length, std::uint64_t* out) noexcept {
  const std::size_t words = length / 64 + 1;
  std::fill(out, out + words, 0);
  membershipBits(highBytes(), text, length, out);
  // Every ASCII byte, and the end, begins a character; the high bytes that
  // begin one are set back below.
  std::vector<std::uint64_t> high(out, out + words);
  for (std::size_t w = 0; w < words; ++w) out[w] = ~out[w];
  const std::size_t tail = (length + 1) % 64;
  if (tail != 0) out[words - 1] &= (std::uint64_t{1} << tail) - 1;
  forEachWideCharacter(text, length, high.data(), [&](std::size_t p, std::size_t, char32_t) { setBit(out, p); });
}

void charactersTaken(const std::uint8_t* text, std::size_t length, const CodeSet& codes,
                     const std::array<std::uint64_t*, 4>& out) {
  const std::size_t words = length / 64 + 1;
  for (std::uint64_t* bits : out) std::fill(bits, bits + words, 0);
  TCharSet ascii;
  for (const CodeSet::Range& r : codes.ranges())
    if (r.lo < 0x80) ascii.addRange(static_cast<std::uint8_t>(r.lo), static_cast<std::uint8_t>(std::min<char32_t>(r.hi, 0x7F)));
  if (!ascii.empty()) membershipBits(ScanSet(ascii), text, length, out[0]);
  std::vector<std::uint64_t> high(words, 0);
  membershipBits(highBytes(), text, length, high.data());
  const bool all = codes.isAll();
  forEachWideCharacter(text, length, high.data(), [&](std::size_t p, std::size_t n, char32_t code) {
    if (all || codes.contains(code)) setBit(out[n - 1], p);
  });
}

void charactersTaken(const std::uint8_t* text, std::size_t length, const CodeSet& codes,
                     const std::array<const std::uint64_t*, 4>& wide, const std::array<std::uint64_t*, 4>& out) {
  CodeSet beyondAscii;
  beyondAscii.add(0x80, kCharacterEnd - 1);
  if (!beyondAscii.isSubsetOf(codes)) {
    charactersTaken(text, length, codes, out);
    return;
  }
  const std::size_t words = length / 64 + 1;
  TCharSet ascii;
  for (const CodeSet::Range& r : codes.ranges())
    if (r.lo < 0x80) ascii.addRange(static_cast<std::uint8_t>(r.lo), static_cast<std::uint8_t>(std::min<char32_t>(r.hi, 0x7F)));
  std::fill(out[0], out[0] + words, 0);
  if (!ascii.empty()) membershipBits(ScanSet(ascii), text, length, out[0]);
  for (std::size_t w = 0; w < words; ++w) out[0][w] |= wide[0][w];
  for (std::size_t n = 1; n < 4; ++n) std::copy(wide[n], wide[n] + words, out[n]);
}

void characterLayout(const std::uint8_t* text, std::size_t length, const std::array<std::uint64_t*, 4>& wide,
                     std::uint64_t* starts) {
  const std::size_t words = length / 64 + 1;
  for (std::uint64_t* bits : wide) std::fill(bits, bits + words, 0);
  std::vector<std::uint64_t> high(words, 0);
  membershipBits(highBytes(), text, length, high.data());
  forEachWideCharacter(text, length, high.data(),
                       [&](std::size_t p, std::size_t n, char32_t) { setBit(wide[n - 1], p); });
  std::fill(starts, starts + words, 0);
  TCharSet ascii;
  ascii.addRange(0, 0x7F);
  membershipBits(ScanSet(ascii), text, length, starts);
  for (std::size_t w = 0; w < words; ++w) starts[w] |= wide[0][w] | wide[1][w] | wide[2][w] | wide[3][w];
  setBit(starts, length);
}

bool beginsCharacter(const std::uint8_t* text, std::size_t length, std::size_t p) noexcept {
  return isBoundary(text, length, p);
}

std::size_t characterStartAtOrBefore(const std::uint8_t* text, std::size_t length, std::size_t p) noexcept {
  while (p > 0 && !isBoundary(text, length, p)) --p;
  return p;
}

std::size_t characterStartAtOrAfter(const std::uint8_t* text, std::size_t length, std::size_t p) noexcept {
  while (p < length && !isBoundary(text, length, p)) ++p;
  return p;
}

}  // namespace gleaner::detail
