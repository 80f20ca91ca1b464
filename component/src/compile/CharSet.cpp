// Byte sets: their size, their text form, and the case folding of strings.
#include <bit>

#include "gleaner/TCharSet.h"

namespace gleaner {

int TCharSet::size() const noexcept {
  int n = 0;
  for (auto b : bits_) n += std::popcount(static_cast<unsigned>(b));
  return n;
}

// Folds byte by byte, so the length stays the same.
std::string foldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(foldByte(static_cast<std::uint8_t>(c)));
  return folded;
}

// Writes each run of neighbours as one entry: {65, 66, 67, 70} gives "[#65..#67,#70]".
std::string setToText(const TCharSet& set) {
  if (set.empty()) return "[]";
  std::string list;
  // An int, because v must reach 256 to end the loop; a byte would wrap to 0.
  int v = 0;
  while (v <= 255) {
    if (!set.contains(static_cast<std::uint8_t>(v))) {
      ++v;
      continue;
    }
    int e = v;
    while (e <= 255 && set.contains(static_cast<std::uint8_t>(e))) ++e;
    const int hi = e - 1;
    list += '#';
    list += std::to_string(v);
    if (v < hi) {
      list += "..#";
      list += std::to_string(hi);
    }
    list += ',';
    v = e;
  }
  // Drops the last comma; the early return for an empty set guarantees there is one.
  list.pop_back();
  return "[" + list + "]";
}

}  // namespace gleaner
