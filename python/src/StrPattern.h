// What a Matcher and a MatcherSet both make of their Python arguments: the
// case mode by name, and a str pattern in the forms the library compiles.
#pragma once

#include <pybind11/pybind11.h>

#include <gleaner/UGleaner.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gleaner::python {

// "exact", "latin1", "ascii" or "unicode"; ValueError for any other name.
CaseMode caseModeNamed(const std::string& name);

// A str pattern: its UTF-8 form (a lone surrogate kept as its three bytes,
// which the compiler refuses at its offset), and its ISO 8859-1 bytes when
// every character fits one.
struct StrPattern {
  std::string utf8;
  std::optional<std::string> latin1;
  std::string placeholder;  // one byte a character: lengths in characters

  // Whether `latin1`, compiled in bytes mode, finds what `utf8` finds over a
  // str of one-byte characters. Codes ("#N") keep their low 8 bits in bytes
  // mode, and unicode case folds some of ISO 8859-1 to characters beyond it.
  bool sameInBytesMode(CaseMode mode) const {
    return latin1 && latin1->find('#') == std::string::npos && mode != CaseMode::unicode;
  }
};

StrPattern strPattern(pybind11::handle pattern);

// The code points before byte `offset` of a UTF-8 text.
std::int32_t charactersBefore(std::string_view utf8, std::int32_t offset);

}  // namespace gleaner::python
