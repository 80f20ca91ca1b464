// Searches run without the GIL that Ctrl-C still ends. Python runs signal
// handlers on its main thread only, so there the search goes to a worker
// thread while the caller wakes every few tens of milliseconds to run them;
// a handler that raises (KeyboardInterrupt) stops the search through its
// stop token, and that exception is what the caller sees.
#pragma once

#include <pybind11/pybind11.h>

#include <gleaner/UGleaner.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>


namespace gleaner::python {

// Runs `search` with the GIL released and `stop` requested when a signal
// handler raises. Called with the GIL held; an exception of the search comes
// back as the module's Python exception.
// `textSize` is the size of the text searched: below a few hundred thousand
// matches' worth (a text under 1 KiB) the search runs in place, since a
// worker would cost more than the search.
void runInterruptible(std::stop_source& stop, std::size_t textSize, const std::function<void()>& search);

// The same for a search with a result; `search` gets the stop token to watch.
template <class Search>
auto interruptible(std::size_t textSize, Search&& search) {
  std::stop_source stop;
  std::optional<decltype(search(stop.get_token()))> result;
  runInterruptible(stop, textSize, [&] { result.emplace(search(stop.get_token())); });
  return std::move(*result);
}

// Remembers the main thread; called once when the module loads.
void rememberMainThread();

}  // namespace gleaner::python
