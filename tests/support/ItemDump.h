// Compiled items written as "count:set", the set as setToText writes it, so
// compiler tests compare item lines instead of bits.
#pragma once

#include <string>
#include <vector>

#include "gleaner/UGleaner.h"

namespace gleaner::testing {

inline std::vector<std::string> itemDump(const TPattern& pattern) {
  std::vector<std::string> lines;
  for (const TPatternPart* part : pattern.parts())
    lines.push_back(std::to_string(part->count) + ":" + setToText(part->chars));
  return lines;
}

// Compiles `text` as the component does in the given mode.
inline std::vector<std::string> compileDump(const std::string& text, bool caseSensitive = true) {
  TPattern pattern(nullptr);
  pattern.parse(caseSensitive ? text : foldCase(text));
  return itemDump(pattern);
}

// The message of the EGleaner that compiling `text` raises, or "" if none.
inline std::string compileError(const std::string& text, bool caseSensitive = true) {
  TPattern pattern(nullptr);
  try {
    pattern.parse(caseSensitive ? text : foldCase(text));
  } catch (const EGleaner& e) {
    return e.what();
  }
  return "";
}

}  // namespace gleaner::testing
