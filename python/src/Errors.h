// The library's EGleaner as the module's Python exceptions.
#pragma once

#include <pybind11/pybind11.h>

#include <gleaner/UGleaner.h>

namespace gleaner::python {

// gleaner.PatternError: "invalid pattern at offset 2: unterminated class",
// with the 0-based offset (None when no element is at fault), the reason,
// and for a pattern of a set its index ("invalid pattern patterns[1] at ...").
[[noreturn]] void raisePatternError(const EGleaner& error);

// gleaner.TooManyMatches for the match limit, RuntimeError for the rest.
[[noreturn]] void raiseSearchError(const EGleaner& error);

}  // namespace gleaner::python
