// Progress goes out on the calling thread alone, so that a callback needs no
// lock and sees the search's own thread.
#include "search/SearchWatch.h"

#include "search/SearchDriver.h"

namespace gleaner::detail {

void SearchWatch::checkpoint() {
  checkStop();
  if (progress_ && onCaller()) call(done_.load(std::memory_order_relaxed));
}

void SearchWatch::report() {
  const std::size_t value = done_.load(std::memory_order_relaxed);
  if (progress_ && value != reported_) call(value);
}

void SearchWatch::finish(std::size_t total) {
  // A stop asked for from a report before this one ends the search, even
  // where no checkpoint came after that report.
  checkStop();
  if (progress_ && total != reported_) call(total);
}

void SearchWatch::call(std::size_t value) {
  // Work after every start is done (a chunk listed again) looks at the
  // watch too; the whole was said.
  if (value == total_ && reported_ == total_) return;
  reported_ = value;
  (*progress_)(value);
}

void SearchTasks::run(std::size_t count, const std::function<void(std::size_t)>& job) const {
  parallelFor(count, threads_, job);
}

}  // namespace gleaner::detail
