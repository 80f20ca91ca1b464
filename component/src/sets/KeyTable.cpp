/*
 * Turns each keyed pattern's values into entries of a mask and a value, grouped by key width, then
 * builds each group into a bitmap with its entries in hash order. Keys of 3 bytes may first move
 * to the group of 4, so both groups must be final before either is built.
 */
#include "sets/KeyTable.h"

#include <algorithm>
#include <bit>

#include "strategy/SetChoice.h"

namespace gleaner::detail {

namespace {

void build(KeyTable::Shape& shape, std::vector<KeyTable::Entry> entries, std::uint32_t valueMask) {
  shape.valueMask = valueMask;
  // Leaves log at 0, which empty() reads as no key of this width.
  if (entries.empty()) return;
  const std::size_t wanted = std::bit_ceil(entries.size() * kKeyTableBitsAKey);
  shape.log = std::clamp<unsigned>(static_cast<unsigned>(std::countr_zero(wanted)), kLeastKeyTableLog,
                                   kMostKeyTableLog);
  const std::size_t bits = std::size_t{1} << shape.log;
  shape.bits.assign(bits / 64, 0);
  shape.first.assign(bits / 64 + 1, 0);
  const auto hashOf = [&](const KeyTable::Entry& e) {
    return shape.hash(static_cast<std::uint32_t>(e.value) & valueMask);
  };
  // A bitmap word is the hash without its low 6 bits, so this order puts the entries of one word
  // side by side, as the ranges in `first` need.
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const KeyTable::Entry& a, const KeyTable::Entry& b) { return hashOf(a) < hashOf(b); });
  for (const KeyTable::Entry& e : entries) {
    const std::uint32_t h = hashOf(e);
    shape.bits[h >> 6] |= std::uint64_t{1} << (h & 63);
    // Counted one place up, so that the sums below give where each word's entries begin: words of
    // 2, 0 and 3 entries give 0, 2, 2, 5.
    ++shape.first[(h >> 6) + 1];
  }
  for (std::size_t w = 1; w < shape.first.size(); ++w) shape.first[w] += shape.first[w - 1];
  shape.entries = std::move(entries);
}

}  // namespace

KeyTable::KeyTable(const std::vector<SetKey>& keys, std::uint8_t foldBit) {
  std::vector<Entry> byWidth[5];  // by key width: 3 and 4
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const SetKey& key = keys[i];
    if (key.kind != SetKey::Kind::keyed) continue;
    reach_ = std::max<std::size_t>(reach_, farthestOffset(key));
    const std::uint64_t keyMask = (std::uint64_t{1} << (8 * key.width)) - 1;
    for (const std::uint32_t value : key.values)
      byWidth[key.width].push_back({key.windowMask | keyMask, key.windowValue | value, static_cast<std::uint32_t>(i)});
  }
  // A few keys of 3 bytes go into the table of 4, once for each byte the
  // folded text can show after them: one probe a position instead of two.
  const std::size_t bytes = foldBit ? 128 : 256;
  std::vector<Entry>& narrow = byWidth[3];
  if (!narrow.empty() && narrow.size() * bytes <= kMostWidenedKeyEntries) {
    const std::uint64_t fourth = std::uint64_t{0xFF} << 24;
    for (const Entry& e : narrow)
      for (unsigned b = 0; b < 256; ++b) {
        // Folded text has the fold bit set in every byte, so an entry for a byte without it could
        // never be hit.
        if ((b | foldBit) != b) continue;
        const std::uint64_t at = std::uint64_t{b} << 24;
        // An entry that already tests the fourth byte is kept for that one value of b alone.
        if ((e.mask & fourth) == 0)
          byWidth[4].push_back({e.mask | fourth, e.value | at, e.pattern});
        else if ((e.value & fourth) == at)
          byWidth[4].push_back(e);  // that byte is the pattern's own already
      }
    narrow.clear();
  }
  build(four_, std::move(byWidth[4]), 0xFFFFFFFF);
  build(three_, std::move(byWidth[3]), 0xFFFFFF);
}

}  // namespace gleaner::detail
