// The lazy iterator of Matcher.finditer: matches found in batches with the
// GIL released, handed to Python one at a time.
#pragma once

#include <pybind11/pybind11.h>

#include <gleaner/UGleaner.h>

#include <cstddef>
#include <exception>
#include <optional>
#include <vector>

#include "ByteView.h"

namespace gleaner::python {

class MatchIterator {
 public:
  MatchIterator(const Matcher& matcher, pybind11::handle data);

  // The next (offset, length); raises StopIteration at the end.
  pybind11::tuple next();

 private:
  void fillBatch();
  void finish();

  Matcher matcher_;  // a copy shares the compiled pattern
  std::optional<ByteView> data_;  // released at the end, so the owner can resize it again
  std::optional<MatchRange::iterator> cursor_;
  std::vector<Match> batch_;
  std::size_t taken_ = 0;
  std::size_t batchSize_ = 16;  // small first, so next() on a huge text answers soon
  std::exception_ptr failure_;  // raised once the matches before it are handed out
  bool done_ = false;
  bool busy_ = false;  // a batch is being found by some thread
};

void bindMatchIterator(pybind11::module_& module);

}  // namespace gleaner::python
