// The library's EGleaner as the module's Python exceptions, and searches run
// without the GIL whose errors come back as those exceptions.
#pragma once

#include <pybind11/pybind11.h>

#include <gleaner/UGleaner.h>

namespace gleaner::python {

// gleaner.PatternError with the message, the 0-based offset (None when no
// element is at fault) and the reason.
[[noreturn]] void raisePatternError(const EGleaner& error);

// gleaner.TooManyMatches for the match limit, RuntimeError for the rest.
[[noreturn]] void raiseSearchError(const EGleaner& error);

// Runs `search` with the GIL released. The try block ends, and so takes the
// GIL back, before the handler builds a Python exception.
template <class Search>
auto withoutGil(Search&& search) {
  try {
    pybind11::gil_scoped_release released;
    return search();
  } catch (const EGleaner& error) {
    raiseSearchError(error);
  }
}

}  // namespace gleaner::python
