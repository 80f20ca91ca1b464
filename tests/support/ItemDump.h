// Compiled items written as "count:set", the set as setToText writes it, so
// compiler tests compare item lines instead of bits.
#pragma once

#include <gtest/gtest.h>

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

// The set text of all 256 byte values.
inline const std::string kAll = "[#0..#255]";

// A pattern and the item lines it compiles to, case-sensitive. The test that
// checks a row is CompileItemsTest.CompilesTo; each suite instantiates its rows.
struct CompileCase {
  std::string pattern;
  std::vector<std::string> items;
};

class CompileItemsTest : public ::testing::TestWithParam<CompileCase> {};

}  // namespace gleaner::testing
