// Where a UTF-8 text may be cut so that no character is split: a search of
// the bytes after a cut inside a character would take its continuation
// bytes for characters of their own.
#pragma once

#include <cstddef>
#include <string_view>

namespace findall {

// The start of the character that holds byte `at` of `text`, whose first
// byte starts one; at itself when it starts one (text.size() included).
// A continuation byte that no lead byte within 3 bytes before it claims
// stands alone, as the matcher reads it.
inline std::size_t characterStart(std::string_view text, std::size_t at) {
  const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80; };
  if (at >= text.size() || !continuation(at)) return at;
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const auto c = static_cast<unsigned char>(text[at - back]);
    if ((c & 0xc0) == 0x80) continue;
    const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    return length > back ? at - back : at;
  }
  return at;
}

}  // namespace findall
