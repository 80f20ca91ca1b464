// A character is a valid UTF-8 sequence or one byte of none; an item takes
// the characters whose folded form it holds.
#include "CharacterReference.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

#include "compile/CaseFolding.h"
#include "compile/Utf8.h"

namespace gleaner::testing {
namespace {

// One element of the pattern counted in characters: a text character is handed to `takes`, which
// does the folding itself.
struct CharItem {
  std::int64_t count;  // 0: any number
  std::function<bool(char32_t)> takes;
};

// Turns byte-level literal items back into characters. For "é" the items hold C3 and then A9;
// their bytes gather in `pending` until they decode as one whole character, which becomes a single
// CharItem of count 1.
std::vector<CharItem> characterItems(const std::vector<detail::PatternItem>& items, CaseMode mode) {
  std::vector<CharItem> out;
  std::string pending;  // the bytes of literal items, until they spell a character
  for (const detail::PatternItem& item : items) {
    if (item.characters) {
      // A copy, so that the closure does not depend on the life of `items`.
      const detail::CodeSet codes = item.codes;
      out.push_back({item.count, [codes, mode](char32_t c) {
                       // Codes from kInvalidByte up stand for bytes of no valid sequence and are
                       // looked up unfolded.
                       return codes.contains(c >= detail::kInvalidByte ? c : detail::foldCharacter(c, mode));
                     }});
      continue;
    }
    for (int b = 0; b < 256; ++b)
      if (item.chars.contains(static_cast<std::uint8_t>(b))) pending += static_cast<char>(b);
    char32_t code;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending.data());
    // An incomplete sequence stays pending, and the next literal item adds its byte to it.
    if (detail::decodeAt(bytes, pending.size(), 0, code) < pending.size() || code >= detail::kInvalidByte) continue;
    pending.clear();
    // Folding is applied to the text's character alone, so the pattern's literals must arrive
    // already folded.
    out.push_back({1, [code, mode](char32_t c) { return c < detail::kInvalidByte && detail::foldCharacter(c, mode) == code; }});
  }
  return out;
}

}  // namespace

std::vector<TMatchPos> characterReferenceMatches(const std::vector<detail::PatternItem>& items,
                                                 std::string_view text, CaseMode mode) {
  const std::vector<CharItem> pattern = characterItems(items, mode);
  std::vector<char32_t> codes;
  std::vector<std::size_t> offsets;  // of each character, and the text's end
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t p = 0; p < text.size();) {
    char32_t code;
    offsets.push_back(p);
    p += detail::decodeAt(bytes, text.size(), p, code);
    codes.push_back(code);
  }
  // The extra entry lets a match that ends at the text's end find its length: "aéb" gives offsets
  // 0, 1, 3, 4, and the match of "é" is position 2, length 3 - 1 = 2.
  offsets.push_back(text.size());

  std::vector<TMatchPos> found;
  if (pattern.empty()) return found;
  for (std::size_t start = 0; start < codes.size(); ++start) {
    // Sorted and free of duplicates, which gives the promised order by length within a start.
    std::set<std::size_t> ends;
    std::set<std::pair<std::size_t, std::size_t>> seen;  // (item, character) already walked
    const std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t k, std::size_t at) {
      // What follows depends on the item and character alone, so a second visit could add no new
      // end.
      if (!seen.insert({k, at}).second) return;
      if (k == pattern.size()) {
        if (at > start) ends.insert(at);
        return;
      }
      const CharItem& item = pattern[k];
      if (item.count > 0) {
        std::size_t q = at;
        for (std::int64_t i = 0; i < item.count; ++i, ++q)
          if (q >= codes.size() || !item.takes(codes[q])) return;
        walk(k + 1, q);
        return;
      }
      // The rest of the pattern is tried with zero characters taken first, then with one more
      // after each character the item accepts.
      for (std::size_t q = at;; ++q) {
        walk(k + 1, q);
        if (q >= codes.size() || !item.takes(codes[q])) return;
      }
    };
    walk(0, start);
    for (const std::size_t end : ends)
      found.push_back({static_cast<std::int32_t>(offsets[start] + 1),
                       static_cast<std::int32_t>(offsets[end] - offsets[start])});
  }
  return found;
}

}  // namespace gleaner::testing
