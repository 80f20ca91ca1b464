// Literals and the two wildcards; a "*[" or "?[" opener hands over to the
// class compiler.
#include "compile/ElementCompiler.h"

#include <cstdint>

#include "compile/ClassCompiler.h"
#include "Messages.h"
#include "gleaner/UGleaner.h"

namespace gleaner::detail {

// In "a*?[b]" the calls start at 1, 2 and 3 and the last leaves patternPos at 7, behind the text.
// The "*" is a plain wildcard there, because "?" and not "[" follows it.
PatternItem compileElement(std::string_view text, std::int32_t& patternPos) {
  if (text.empty() || patternPos < 1 || static_cast<std::size_t>(patternPos) > text.size())
    throw EGleaner(message::kInvalidPatternOrEmpty, 0, reason::kOutsideThePattern);

  const char c = text[static_cast<std::size_t>(patternPos) - 1];
  // patternPos counts from 1, so as an index it already names the next character.
  const bool opensClass = static_cast<std::size_t>(patternPos) < text.size() &&
                          text[static_cast<std::size_t>(patternPos)] == '[';
  if ((c == '*' || c == '?') && opensClass) return compileClass(text, patternPos, c);

  PatternItem item;
  if (c == '*') {
    item.count = 0;
    item.chars = TCharSet::full();
  } else if (c == '?') {
    item.count = 1;
    item.chars = TCharSet::full();
  } else {
    item.count = 1;
    item.chars.add(static_cast<std::uint8_t>(c));
  }
  ++patternPos;
  return item;
}

// INT32_MAX itself is refused too, since patternPos must be able to reach size + 1 without
// overflow.
void checkPatternLength(std::string_view text) {
  // Positions are 32-bit: a longer text cannot be walked element by element.
  if (text.size() >= static_cast<std::size_t>(INT32_MAX))
    throw EGleaner(message::kInvalidPattern, 0, reason::kPatternTooLong);
}

// An element that throws discards the items gathered so far; the caller gets no partial list.
std::vector<PatternItem> compilePattern(std::string_view text) {
  std::vector<PatternItem> items;
  forEachElement(text, [&](std::int32_t& patternPos) {
    items.push_back(compileElement(text, patternPos));
  });
  return items;
}

}  // namespace gleaner::detail
