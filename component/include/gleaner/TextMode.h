// How a search reads the text: as bytes, or as UTF-8 characters.
#pragma once

#include <cstdint>

namespace gleaner {

enum class TextMode : std::uint8_t {
  bytes,  // "?" is one byte, "*" any run of bytes, classes hold bytes
  utf8,   // "?" is one character, "*" any run of whole characters, classes hold code points;
          // a byte of no valid UTF-8 sequence is one character of its own
};

}  // namespace gleaner
