// The UTF-8 walk over a pattern: the same elements as the byte compiler
// reads, with characters in place of bytes.
#include "compile/CharacterCompiler.h"

#include <cstdint>

#include "Messages.h"
#include "compile/CaseFolding.h"
#include "compile/ClassCompiler.h"
#include "compile/ElementCompiler.h"
#include "gleaner/UGleaner.h"

namespace gleaner::detail {

void checkUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t p = 0; p < text.size();) {
    char32_t code;
    p += decodeAt(bytes, text.size(), p, code);
    if (code >= kInvalidByte) throw EGleaner(message::kInvalidPattern, static_cast<std::int32_t>(p), reason::kInvalidUtf8);
  }
}

namespace {

// A literal character: bytes as they stand where folding gives it no other
// form, or only other ASCII forms (the byte fold widens those); otherwise a
// one-character item of its folded form, which the plan widens.
void addLiteral(std::vector<PatternItem>& items, char32_t code, CaseMode mode) {
  const char32_t folded = foldCharacter(code, mode);
  CodeSet single;
  single.add(folded);
  const CodeSet forms = widenedCodes(single, mode);
  if (forms.onlyAscii() || forms == single) {
    std::string bytes;
    appendUtf8(bytes, folded);
    for (const char b : bytes) {
      PatternItem item;
      item.chars.add(static_cast<std::uint8_t>(b));
      items.push_back(item);
    }
    return;
  }
  PatternItem item;
  item.characters = true;
  item.codes = single;
  if (folded < 256) item.chars.add(static_cast<std::uint8_t>(folded));
  items.push_back(item);
}

}  // namespace

std::vector<PatternItem> compileCharacterPattern(std::string_view text, CaseMode mode) {
  checkPatternLength(text);
  checkUtf8(text);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::vector<PatternItem> items;
  for (std::int32_t patternPos = 1; static_cast<std::size_t>(patternPos) <= text.size();) {
    const auto at = static_cast<std::size_t>(patternPos) - 1;
    const char c = text[at];
    const bool opensClass = at + 1 < text.size() && text[at + 1] == '[';
    if ((c == '*' || c == '?') && opensClass) {
      items.push_back(compileCharacterClass(text, patternPos, c, mode));
      continue;
    }
    if (c == '*' || c == '?') {
      PatternItem item;
      item.characters = true;
      item.count = c == '*' ? 0 : 1;
      item.codes = CodeSet::all();
      item.chars = TCharSet::full();
      items.push_back(item);
      ++patternPos;
      continue;
    }
    char32_t code;
    const std::size_t n = decodeAt(bytes, text.size(), at, code);
    addLiteral(items, code, mode);
    patternPos += static_cast<std::int32_t>(n);
  }
  return items;
}

}  // namespace gleaner::detail
