#include "sets/KeyTable.h"

#include <algorithm>
#include <bit>

#include "strategy/SetChoice.h"

namespace gleaner::detail {

namespace {

void build(KeyTable::Shape& shape, std::vector<KeyTable::Entry> entries, std::uint32_t valueMask,
           unsigned fixedLog) {
  shape.valueMask = valueMask;
  if (entries.empty()) return;
  if (fixedLog) {
    shape.log = fixedLog;
  } else {
    const std::size_t wanted = std::bit_ceil(entries.size() * kKeyTableBitsAKey);
    shape.log = std::clamp<unsigned>(static_cast<unsigned>(std::countr_zero(wanted)), kLeastKeyTableLog,
                                     kMostKeyTableLog);
  }
  const std::size_t bits = std::size_t{1} << shape.log;
  shape.bits.assign(bits / 64, 0);
  shape.first.assign(bits / 64 + 1, 0);
  const auto hashOf = [&](const KeyTable::Entry& e) {
    return shape.hash(static_cast<std::uint32_t>(e.value) & valueMask);
  };
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const KeyTable::Entry& a, const KeyTable::Entry& b) { return hashOf(a) < hashOf(b); });
  for (const KeyTable::Entry& e : entries) {
    const std::uint32_t h = hashOf(e);
    shape.bits[h >> 6] |= std::uint64_t{1} << (h & 63);
    ++shape.first[(h >> 6) + 1];
  }
  for (std::size_t w = 1; w < shape.first.size(); ++w) shape.first[w] += shape.first[w - 1];
  shape.entries = std::move(entries);
}

}  // namespace

KeyTable::KeyTable(const std::vector<SetKey>& keys, std::uint8_t foldBit) {
  std::vector<Entry> three, two;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const SetKey& key = keys[i];
    if (key.kind != SetKey::Kind::keyed) continue;
    reach_ = std::max<std::size_t>(reach_, key.offset);
    const std::uint64_t keyMask = key.width == 3 ? 0xFFFFFF : 0xFFFF;
    for (const std::uint32_t value : key.values)
      (key.width == 3 ? three : two)
          .push_back({key.windowMask | keyMask, key.windowValue | value, static_cast<std::uint32_t>(i)});
  }
  // A few 2-byte keys go into the 3-byte table with every third byte the
  // folded text can show: one probe a position instead of two.
  const std::size_t thirds = foldBit ? 128 : 256;
  if (!two.empty() && two.size() * thirds <= kMostWidenedKeyEntries) {
    for (const Entry& e : two)
      for (unsigned b = 0; b < 256; ++b)
        if ((b | foldBit) == b && (e.mask & 0xFF0000) == 0)
          three.push_back({e.mask | 0xFF0000, e.value | (std::uint64_t{b} << 16), e.pattern});
        else if ((b | foldBit) == b && ((e.value >> 16) & 0xFF) == b)
          three.push_back(e);  // the third byte is the pattern's own already
    two.clear();
  }
  build(three_, std::move(three), 0xFFFFFF, 0);
  build(two_, std::move(two), 0xFFFF, 16);
}

}  // namespace gleaner::detail
