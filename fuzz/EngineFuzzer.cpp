// The production engine, every engine variant and the group count against
// the literal depth-first reference, on inputs small enough for it. Input:
// one flag byte (bit 0: case-sensitive), the pattern up to the first NUL
// byte, then the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#include "engines/groups/GroupCounter.h"
#include "search/SearchWatch.h"
#include "EngineMatches.h"
#include "EngineVariants.h"
#include "FuzzCheck.h"
#include "ReferenceEngine.h"
#include "gleaner/UGleaner.h"

namespace {

using namespace gleaner;
using fuzz::check;

// The reference tries every combination of lengths of the variable items:
// about C(L + v, v + 1) paths for v of them over L bytes. Keeps it below this.
constexpr double kReferenceBudget = 50000;
constexpr std::size_t kMaxTextForReference = 64;
// Longer texts still go through the checks that need no reference.
constexpr std::size_t kMaxText = 256;


// Matches as the 1-based positions of the reference.
std::vector<TMatchPos> positions(const std::vector<Match>& matches) {
  std::vector<TMatchPos> out;
  for (const Match& m : matches)
    out.push_back({static_cast<std::int32_t>(m.offset + 1), static_cast<std::int32_t>(m.length)});
  return out;
}

bool sortedAndDistinct(const std::vector<TMatchPos>& matches) {
  for (std::size_t i = 1; i < matches.size(); ++i) {
    const TMatchPos& a = matches[i - 1];
    const TMatchPos& b = matches[i];
    if (a.position > b.position || (a.position == b.position && a.length >= b.length)) return false;
  }
  return true;
}

// Every match an engine reports, as 1-based positions.
std::vector<TMatchPos> search(const detail::Engine& engine, std::string_view text) {
  bool wellFormed = true;
  auto found = testing::engineMatches(engine, text, wellFormed);
  check(wellFormed, "a batch of lengths is ascending and not empty");
  return found;
}

void checkMode(std::string_view pattern, std::string_view text, bool caseSensitive) {
  std::shared_ptr<const detail::SearchPlan> plan;
  try {
    plan = detail::planPattern(pattern, caseSensitive ? CaseMode::exact : CaseMode::latin1);
  } catch (const EGleaner&) {
    return;  // the compile target covers bad patterns
  }
  const std::vector<detail::PatternItem>& items = plan->items;
  const Matcher matcher(pattern, caseSensitive);
  const std::vector<TMatchPos> found = positions(matcher.findAll(text));
  check(sortedAndDistinct(found), "matches sorted by position, then length, each once");
  for (const TMatchPos& m : found)
    check(m.position >= 1 && m.length >= 1 &&
              static_cast<std::size_t>(m.position) - 1 + static_cast<std::size_t>(m.length) <=
                  text.size(),
          "every match lies inside the text");

  // Folding both sides and searching case-sensitively is the same search.
  if (!caseSensitive)
    check(positions(Matcher(foldCase(pattern), true).findAll(foldCase(text))) == found,
          "case-insensitive search equals a case-sensitive one over folded inputs");

  // A visitor that stops early sees a prefix of the list.
  const std::size_t stopAfter = found.size() / 2 + 1;
  std::vector<TMatchPos> prefix;
  matcher.forEach(text, [&](const Match& m) {
    prefix.push_back(positions({m}).front());
    return prefix.size() < stopAfter;
  });
  check(prefix.size() == std::min(stopAfter, found.size()) &&
            std::equal(prefix.begin(), prefix.end(), found.begin()),
        "forEach stops where the visitor says");

  std::size_t length = std::min(text.size(), kMaxTextForReference);
  while (length > 0 && testing::referencePaths(length, items) > kReferenceBudget) --length;
  const std::string_view small = text.substr(0, length);
  const std::vector<TMatchPos> smallFound =
      small.size() == text.size() ? found : positions(matcher.findAll(small));
  const std::vector<TMatchPos> expected = testing::referenceMatches(items, small, caseSensitive);
  check(smallFound == expected, "the engine lists what the reference lists, in its order");
  // Every engine, with every tuning that forces one of its paths, lists the
  // same over the whole text.
  for (const testing::EngineVariant& variant : testing::engineVariants())
    check(search(*testing::makeEngine(plan, variant), text) == found,
          "every engine lists the same");

  // The group count counts what the engines list: on one thread, and in
  // pieces of a few bytes noted every few bytes on two.
  for (const auto& [pieceBytes, threads] : {std::pair<std::size_t, unsigned>{1 << 20, 1u}, {3, 2u}, {7, 2u}}) {
    detail::CountTuning tuning;
    tuning.pieceBytes = pieceBytes;
    tuning.noteBytes = 1 + pieceBytes / 3;
    const auto counter = detail::GroupCounter::make(*plan, tuning);
    if (!counter) continue;
    const detail::SearchTasks tasks(threads);
    const auto counted = counter->count(text, {detail::StartRange{}}, {nullptr, &tasks, {}, nullptr});
    check(!counted || *counted == found.size(), "the group count counts what the engines list");
    // And each of the ranges of pieceBytes starts on its own, as findAll
    // lays out its list.
    std::vector<detail::StartRange> ranges;
    for (std::size_t at = 0; at < text.size(); at += pieceBytes)
      ranges.push_back({at, std::min(text.size(), at + pieceBytes)});
    if (const auto each = counter->countEach(text, ranges, {nullptr, &tasks, {}, nullptr})) {
      for (std::size_t r = 0; r < ranges.size(); ++r) {
        const auto inRange = [&](const TMatchPos& m) {
          const auto start = static_cast<std::size_t>(m.position - 1);
          return start >= ranges[r].begin && start < ranges[r].end;
        };
        check((*each)[r] == static_cast<std::size_t>(std::count_if(found.begin(), found.end(), inRange)),
              "the group count counts each range's starts as the engines list them");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool caseSensitive = (data[0] & 1) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string_view pattern = rest.substr(0, nul);
  const std::string_view text =
      nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1, kMaxText);
  checkMode(pattern, text, caseSensitive);
  return 0;
}
