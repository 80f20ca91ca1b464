// One walk over the bytes of 128 and above, in order: such a byte begins a
// character unless the character decoded last still holds it; every ASCII
// byte begins one of its own. A slice's walk begins at its first byte that
// begins a character: the bytes before it belong to the slice before.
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

// Calls visit(p, n, code) for every character of 128 or more that begins
// in [from, to), at its first byte, in order.
template <class Visit>
void forEachWideCharacter(const std::uint8_t* text, std::size_t length, std::size_t from, std::size_t to,
                          Visit&& visit) {
  to = std::min(to, length);
  if (from >= to) return;
  std::vector<std::uint64_t> high((to - from + 63) / 64, 0);
  membershipBits(highBytes(), text + from, to - from, high.data());
  std::size_t inside = characterStartAtOrAfter(text, length, from);  // the positions before it are taken
  for (std::size_t w = 0; w < high.size(); ++w) {
    for (std::uint64_t bits = high[w]; bits != 0; bits &= bits - 1) {
      const std::size_t p = from + w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      if (p < inside) continue;
      char32_t code;
      const std::size_t n = decodeAt(text, length, p, code);
      visit(p, n, code);
      inside = p + n;
    }
  }
}

void setBit(std::uint64_t* bits, std::size_t p) { bits[p / 64] |= std::uint64_t{1} << (p % 64); }

// Clears the words of [from, to) and sets the bits of its ASCII bytes in `ascii`.
void asciiBits(const std::uint8_t* text, std::size_t length, const TCharSet& ascii, std::uint64_t* out,
               std::size_t from, std::size_t to) {
  std::fill(out + from / 64, out + (to + 63) / 64, 0);
  to = std::min(to, length);
  if (!ascii.empty() && from < to) membershipBits(ScanSet(ascii), text + from, to - from, out + from / 64);
}

}  // namespace

void characterLayout(const std::uint8_t* text, std::size_t length, const std::array<std::uint64_t*, 4>& wide,
                     std::uint64_t* starts, std::size_t from, std::size_t to) {
  for (std::uint64_t* bits : wide) std::fill(bits + from / 64, bits + (to + 63) / 64, 0);
  TCharSet ascii;
  ascii.addRange(0, 0x7F);
  asciiBits(text, length, ascii, starts, from, to);
  forEachWideCharacter(text, length, from, to, [&](std::size_t p, std::size_t n, char32_t) {
    setBit(wide[n - 1], p);
    setBit(starts, p);
  });
}

void charactersTaken(const std::uint8_t* text, std::size_t length, const CodeSet& codes,
                     const std::array<const std::uint64_t*, 4>& wide, const std::array<std::uint64_t*, 4>& out,
                     std::size_t from, std::size_t to) {
  asciiBits(text, length, codes.bytesBelow(0x80), out[0], from, to);
  for (std::size_t n = 1; n < 4; ++n) std::fill(out[n] + from / 64, out[n] + (to + 63) / 64, 0);
  CodeSet beyondAscii;
  beyondAscii.add(0x80, kCharacterEnd - 1);
  if (beyondAscii.isSubsetOf(codes)) {
    for (std::size_t w = from / 64; w < (to + 63) / 64; ++w) {
      out[0][w] |= wide[0][w];
      for (std::size_t n = 1; n < 4; ++n) out[n][w] = wide[n][w];
    }
    return;
  }
  forEachWideCharacter(text, length, from, to, [&](std::size_t p, std::size_t n, char32_t code) {
    if (codes.contains(code)) setBit(out[n - 1], p);
  });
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
