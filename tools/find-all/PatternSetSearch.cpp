/*
 * Decides how much of an input must be at hand before the MatcherSet searches it. A mapping is
 * searched in one pass. A stream is spooled whole where the sink needs only counts, and otherwise
 * goes to searchSettled, which searches it as it grows. Each way feeds the same sink and returns a
 * number of bytes for the caller's total.
 */
#include "PatternSetSearch.h"

#include "SettledSearch.h"

namespace findall {
namespace {

void searchWhole(const gleaner::MatcherSet& set, std::string_view text, MatchSink& sink) {
  if (!sink.wantsEachMatch()) {
    sink.addCounts(set.count(text));
  } else if (!sink.done()) {
    set.forEach(text, [&](const gleaner::SetMatch& m) {
      // Pattern numbers start at 1 here, as 0 stands for a lone pattern.
      return sink.add(text, 0, gleaner::Match{m.offset, m.length}, m.pattern + 1);
    });
  }
}

}  // namespace

std::uint64_t searchWithSet(const SetContext& context, Input& input, MatchSink& sink) {
  const gleaner::MatcherSet& set = context.set;
  sink.setPatterns(set.size());
  if (input.mapped()) {
    searchWhole(set, input.bytes(), sink);
    return input.bytes().size();
  }
  if (!sink.wantsEachMatch()) {  // a count of the whole stream
    const auto spooled = Input::spool(input.stream(), {});
    searchWhole(set, spooled->bytes(), sink);
    return spooled->bytes().size();
  }
  const gleaner::detail::OpenStarts open(set);
  const gleaner::MatchOptions& options = set.options();
  const StreamPatterns patterns{
      open,
      [&](std::string_view text, const MatchVisit& visit) {
        set.forEach(text, [&](const gleaner::SetMatch& m) {
          return visit(gleaner::Match{m.offset, m.length}, m.pattern + 1);
        });
      },
      context.boundsReach + (options.withinLines ? 1 : 0), options.text == gleaner::TextMode::utf8};
  return searchSettled(patterns, input.stream(), context.out, context.progress, sink, sink.takesAnyMatches());
}

}  // namespace findall
