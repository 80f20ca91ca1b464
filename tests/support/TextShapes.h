// Texts of a shape that the work-bound and growth tests share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gleaner::testing {

// `unit` repeated and cut at `size` bytes.
inline std::string repeatedTo(std::string_view unit, std::size_t size) {
  std::string text;
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

// "a" everywhere, with one "b" in the middle.
inline std::string oneB(std::size_t size) {
  std::string text(size, 'a');
  text[size / 2] = 'b';
  return text;
}

}  // namespace gleaner::testing
