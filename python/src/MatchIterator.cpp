// Batches grow from 16 to 4096 matches: an early stop wastes little, a long
// walk releases and takes the GIL once per few thousand matches.
#include "MatchIterator.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "Errors.h"
#include "Interruptible.h"

namespace py = pybind11;

namespace gleaner::python {
namespace {

// Reached with the ninth batch: eight doublings take 16 to 4096.
constexpr std::size_t kLargestBatch = 4096;

py::tuple tupleOf(const ByteView& text, const Match& found, bool withText) {
  // slice() takes the converted offset and length, so the conversion comes first.
  const Match m = text.inText(found);
  if (withText) return py::make_tuple(m.offset, m.length, text.slice(m.offset, m.length));
  return py::make_tuple(m.offset, m.length);
}

py::tuple tupleOf(const ByteView& text, const SetMatch& found, bool withText) {
  const Match m = text.inText(Match{found.offset, found.length});
  if (withText) return py::make_tuple(m.offset, m.length, found.pattern, text.slice(m.offset, m.length));
  return py::make_tuple(m.offset, m.length, found.pattern);
}

}  // namespace

template <class Searcher>
LazyMatches<Searcher>::LazyMatches(const Searcher& searcher, const Searcher* latin1, py::handle text,
                                   TextKind kind, bool latin1InPlace, bool withText)
    : searcher_(searcher), text_(std::in_place, text, kind, latin1InPlace), withText_(withText) {
  // Decided only once text_ is built, since encoded() tells which form of the text the walk will
  // read; the pattern must be compiled for that form.
  if (latin1 && !text_->encoded()) searcher_ = *latin1;
}

template <class Searcher>
py::tuple LazyMatches<Searcher>::next() {
  // Refills only when every match of the last batch is handed out, so taken_ never passes the
  // batch's end.
  if (taken_ == batch_.size() && !done_) fillBatch();
  if (taken_ < batch_.size()) return tupleOf(*text_, batch_[taken_++], withText_);
  finish();
  if (failure_) {
    // Taken out before the throw, so the error is raised once and later calls raise StopIteration.
    const std::exception_ptr failure = std::exchange(failure_, nullptr);
    try {
      std::rethrow_exception(failure);
    } catch (const EGleaner& error) {
      raiseSearchError(error);
    }
  }
  throw py::stop_iteration();
}

template <class Searcher>
void LazyMatches<Searcher>::fillBatch() {
  // Another thread in fillBatch would walk the same cursor at the same time.
  if (busy_) throw py::value_error("finditer: already running in another thread");
  // Set while the GIL is held; runInterruptible releases it, which is when another caller can get
  // here.
  busy_ = true;
  batch_.clear();
  taken_ = 0;
  try {
    runInterruptible(stop_, text_->chars().size(), [this] {
      try {
        // Made in the first batch and kept for the later ones, which resume where it stands.
        if (!cursor_) cursor_ = searcher_.matches(text_->chars(), stop_.get_token()).begin();
        auto& it = *cursor_;
        while (batch_.size() < batchSize_ && it != std::default_sentinel) {
          batch_.push_back(*it);
          // Stepping past the match just stored shows the end early: with exactly 16 matches the
          // first batch already sets done_.
          ++it;
        }
        done_ = it == std::default_sentinel;
      } catch (...) {
        // Kept, not thrown: if the walk fails after 5 matches, five calls return them and the
        // sixth raises.
        failure_ = std::current_exception();
        done_ = true;
      }
    });
  } catch (...) {
    // Interrupted: the walk is over, the matches found so far are dropped.
    busy_ = false;
    batch_.clear();
    done_ = true;
    // The stopped search may have left its own error here; the handler's exception is the one to
    // surface.
    failure_ = nullptr;
    finish();
    throw;
  }
  busy_ = false;
  batchSize_ = std::min(2 * batchSize_, kLargestBatch);
}

template <class Searcher>
void LazyMatches<Searcher>::finish() {
  // The cursor walks the characters text_ views, so it goes first. Repeated calls do no harm.
  cursor_.reset();
  text_.reset();
}

// The members are defined in this source file only, so other files link against these two
// instantiations.
template class LazyMatches<Matcher>;
template class LazyMatches<MatcherSet>;

void bindMatchIterator(py::module_& module) {
  py::class_<MatchIterator>(module, "MatchIterator", "The lazy iterator that Matcher.finditer returns.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &MatchIterator::next);
}

void bindSetMatchIterator(py::module_& module) {
  py::class_<SetMatchIterator>(module, "SetMatchIterator", "The lazy iterator that MatcherSet.finditer returns.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &SetMatchIterator::next);
}

}  // namespace gleaner::python
