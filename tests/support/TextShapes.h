// Texts of a shape that the work-bound and growth tests share.
#pragma once

#include <cstddef>
#include <string>

namespace gleaner::testing {

// "a" everywhere, with one "b" in the middle.
inline std::string oneB(std::size_t size) {
  std::string text(size, 'a');
  text[size / 2] = 'b';
  return text;
}

}  // namespace gleaner::testing
