// How a search compares letters: exactly, or folded to small letters first.
#pragma once

#include <cstdint>

namespace gleaner {

enum class CaseMode : std::uint8_t {
  exact,   // bytes as they are
  latin1,  // ISO 8859-1 capitals folded to small letters (foldByte), as TGleaner does
  ascii,   // "A"-"Z" folded to "a"-"z" only; bytes of 128 and above stay, so UTF-8 is safe
  unicode, // Unicode simple case folding of characters; TextMode::utf8 only
};

// The byte a search in `mode` tests in place of `b`.
constexpr std::uint8_t foldByte(std::uint8_t b, CaseMode mode) noexcept {
  switch (mode) {
    case CaseMode::exact:
      return b;
    case CaseMode::ascii:
    case CaseMode::unicode:  // on bytes, what the UTF-8 mode folds in ASCII
      return b >= 65 && b <= 90 ? static_cast<std::uint8_t>(b + 32) : b;
    case CaseMode::latin1:
      break;
  }
  const bool upper = (b >= 65 && b <= 90) || (b >= 192 && b <= 214) || (b >= 216 && b <= 222);
  return upper ? static_cast<std::uint8_t>(b + 32) : b;
}

}  // namespace gleaner
