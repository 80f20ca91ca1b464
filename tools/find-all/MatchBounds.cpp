#include "MatchBounds.h"

#include <cwchar>
#include <cwctype>

namespace findall {
namespace {

bool asciiWord(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The character at the start of `bytes` read as UTF-8; a broken or cut
// sequence is no word character.
bool utf8Word(std::string_view bytes) {
  std::mbstate_t state{};
  wchar_t c = 0;
  const std::size_t used = std::mbrtowc(&c, bytes.data(), bytes.size(), &state);
  if (used == 0 || used > bytes.size()) return false;
  return c == L'_' || std::iswalnum(static_cast<std::wint_t>(c));
}

bool lineEndAt(std::string_view after) {
  return after.empty() || after[0] == '\n' || after.substr(0, 2) == "\r\n";
}

}  // namespace

bool MatchBounds::wordBefore(std::string_view before) const {
  if (before.empty()) return false;
  const auto last = static_cast<unsigned char>(before.back());
  if (!utf8_ || last < 0x80) return asciiWord(last);
  // Back over the continuation bytes to the sequence's lead byte.
  std::size_t lead = before.size() - 1;
  while (lead > 0 && (static_cast<unsigned char>(before[lead]) & 0xc0) == 0x80) --lead;
  return utf8Word(before.substr(lead));
}

bool MatchBounds::wordAfter(std::string_view after) const {
  if (after.empty()) return false;
  const auto first = static_cast<unsigned char>(after.front());
  if (!utf8_ || first < 0x80) return asciiWord(first);
  return utf8Word(after);
}

bool MatchBounds::keeps(std::string_view before, std::string_view after) const {
  if (wholeLines_ && !((before.empty() || before.back() == '\n') && lineEndAt(after))) return false;
  if (words_ && (wordBefore(before) || wordAfter(after))) return false;
  return true;
}

}  // namespace findall
