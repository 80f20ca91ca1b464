// The visitor runs inside the engine's run: its exceptions pass out through
// the engine, and its false ends the run.
#include "search/VisitMatches.h"

#include <algorithm>

#include "search/MatchCursor.h"
#include "search/SearchDriver.h"
#include "search/SearchWatch.h"

namespace gleaner::detail {
namespace {

class Visiting final : public MatchReceiver {
 public:
  Visiting(BatchVisit visit, void* context, std::size_t limit, SearchWatch& watch)
      : visit_(visit), context_(context), limit_(limit), watch_(watch) {}

  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    watch_.checkStop();
    const std::size_t room = limit_ - handedOut_;
    if (room == 0) throwTooManyMatches();
    const bool cut = last - first + 1 > room;
    if (cut) last = first + room - 1;
    handedOut_ += last - first + 1;
    if (!visit_(context_, offset, first, last)) {
      ended = true;
      return false;
    }
    if (cut) throwTooManyMatches();
    if (++batches_ % 4096 == 0) watch_.checkpoint();
    return true;
  }
  void checkpoint() override { watch_.checkpoint(); }

  bool ended = false;  // by the visitor

 private:
  BatchVisit visit_;
  void* context_;
  std::size_t limit_;
  SearchWatch& watch_;
  std::size_t handedOut_ = 0;
  std::size_t batches_ = 0;
};

}  // namespace

void visitMatches(const std::shared_ptr<const MatcherState>& state, std::string_view text,
                  const Schedule& schedule, std::stop_token stop, BatchVisit visit, void* context) {
  if (schedule.threads > 1) {
    MatchCursor cursor(state, text, schedule, std::move(stop));
    for (Batch batch; cursor.next(batch);)
      if (!visit(context, batch.offset, batch.first, batch.last)) return;
    return;
  }
  SearchWatch watch({state->options.stop, std::move(stop)}, state->options.progress);
  watch.checkStop();
  if (!text.empty()) {
    const auto prepared = state->engine->prepare(text, {&watch, nullptr});
    Visiting visiting(visit, context, state->options.matchLimit, watch);
    const std::size_t chunk = std::max<std::size_t>(1, schedule.chunkStarts);
    for (std::size_t begin = 0; begin < text.size(); begin += chunk) {
      watch.checkStop();
      const std::size_t end = std::min(text.size(), begin + chunk);
      prepared->run(visiting, {begin, end});
      if (visiting.ended) return;
      watch.done(end - begin);
      watch.report();
    }
  }
  watch.finish(text.size());
}

}  // namespace gleaner::detail
