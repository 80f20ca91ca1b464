// The searches of Matcher 2.0: findAll against the reference engine on
// generated cases; count, forEach and the lazy range against findAll; the
// same lists from one thread and from several, with chunks, buffers and
// windows small enough that every hand-over and resume inside a start runs;
// the options (limit, memory budget, stop, progress); the case modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <stop_token>
#include <mutex>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "search/MatchCursor.h"
#include "search/MatcherState.h"
#include "strategy/EngineTable.h"
#include "ReferenceEngine.h"
#include "search/SearchDriver.h"
#include "search/SearchWatch.h"
#include "search/VisitMatches.h"
#include "SeededRandom.h"
#include "ErrorOf.h"
#include "gleaner/UGleaner.h"

namespace gleaner {

inline void PrintTo(const Match& m, std::ostream* os) { *os << "{" << m.offset << ", " << m.length << "}"; }

namespace {

using detail::Schedule;

// --- the interface at compile time ------------------------------------------

template <class V>
concept Visits = requires(const Matcher& m, V v) { m.forEach(TextView(std::string_view()), v); };

static_assert(MatchVisitor<void (*)(Match)>);
static_assert(MatchVisitor<bool (*)(const Match&)>);
static_assert(!MatchVisitor<int (*)(Match)>, "an int is not taken for a bool");
static_assert(!MatchVisitor<void (*)(TMatchPos&)>, "the 1.x match type is refused");
static_assert(!MatchVisitor<void (*)()>);
static_assert(!Visits<int (*)(Match)>);
static_assert(Visits<bool (*)(Match)>);
static_assert(std::ranges::input_range<MatchRange>);
static_assert(std::is_constructible_v<TextView, std::span<const std::byte>>);
static_assert(std::is_constructible_v<TextView, const std::vector<unsigned char>&>);
static_assert(Match{1, 5} < Match{2, 1} && Match{2, 1} < Match{2, 3});

// --- helpers ------------------------------------------------------------------

std::vector<Match> fromReference(const std::vector<TMatchPos>& found) {
  std::vector<Match> out;
  for (const TMatchPos& m : found)
    out.push_back({static_cast<std::size_t>(m.position) - 1, static_cast<std::size_t>(m.length)});
  return out;
}

std::vector<Match> viaRange(const Matcher& matcher, std::string_view text) {
  std::vector<Match> out;
  for (const Match& m : matcher.matches(text)) out.push_back(m);
  return out;
}

std::vector<Match> viaForEach(const Matcher& matcher, std::string_view text) {
  std::vector<Match> out;
  matcher.forEach(text, [&out](Match m) { out.push_back(m); });
  return out;
}

// The cursor behind forEach and matches(), under a given schedule.
std::vector<Match> viaCursor(const Matcher& matcher, std::string_view text, const Schedule& schedule) {
  detail::MatchCursor cursor(detail::MatcherAccess::state(matcher), text, schedule, {});
  std::vector<Match> out;
  for (detail::Batch b; cursor.next(b);)
    for (std::size_t length = b.first; length <= b.last; ++length) out.push_back({b.offset, length});
  return out;
}

// forEach on several threads under a given schedule; with tiny schedules it
// changes between running the starts itself and taking them from its
// threads every few batches, mid-start too.
void visitInto(const Matcher& matcher, std::string_view text, const Schedule& schedule, std::vector<Match>& out) {
  const detail::BatchVisit collect = [](void* to, std::size_t offset, std::size_t first, std::size_t last) {
    for (std::size_t n = first; n <= last; ++n) static_cast<std::vector<Match>*>(to)->push_back({offset, n});
    return true;
  };
  detail::visitMatches(detail::MatcherAccess::state(matcher), text, schedule, {}, collect, &out);
}

std::vector<Match> viaVisit(const Matcher& matcher, std::string_view text, const Schedule& schedule) {
  std::vector<Match> out;
  visitInto(matcher, text, schedule, out);
  return out;
}

std::vector<Match> viaList(const Matcher& matcher, std::string_view text, const Schedule& schedule) {
  return detail::listMatches(*detail::MatcherAccess::state(matcher), text, schedule, {});
}

std::size_t viaCount(const Matcher& matcher, std::string_view text, const Schedule& schedule) {
  return detail::countMatches(*detail::MatcherAccess::state(matcher), text, schedule, {});
}

// Schedules whose chunks, buffers and kept matches are a few starts or
// batches, so that a short text already takes every path.
std::vector<Schedule> tinySchedules() {
  std::vector<Schedule> schedules;
  for (const unsigned threads : {1u, 2u, 7u}) {
    Schedule s;
    s.threads = threads;
    s.chunkStarts = threads == 2 ? 2 : 3;
    s.chunkBatches = threads == 2 ? 1 : 2;
    s.window = threads == 7 ? 3 : 2;
    s.cursorBatches = threads == 7 ? 2 : 1;
    s.keptMatches = threads == 1 ? 4 : threads == 2 ? 0 : 9;
    s.alternateEvery = threads == 2 ? 1 : 3;
    schedules.push_back(s);
  }
  return schedules;
}

std::string show(const std::string& pattern, const std::string& text, CaseMode mode) {
  return "pattern \"" + pattern + "\", text \"" + text + "\", mode " +
         std::to_string(static_cast<int>(mode));
}

// Every way of searching gives findAll's list; findAll gives the reference's.
bool allAgree(const std::string& pattern, const std::string& text, CaseMode mode) {
  const Matcher matcher(pattern, MatchOptions{.caseMode = mode});
  const std::vector<Match> all = matcher.findAll(text);
  const auto& items = detail::MatcherAccess::state(matcher)->plan->items;
  bool ok = true;
  auto expect = [&](bool same, const std::string& what) {
    if (!same) ADD_FAILURE() << what << " differs, " << show(pattern, text, mode);
    ok = ok && same;
  };
  expect(all == fromReference(testing::referenceMatches(items, text, mode)), "findAll");
  expect(matcher.count(text) == all.size(), "count");
  expect(viaRange(matcher, text) == all, "matches()");
  expect(viaForEach(matcher, text) == all, "forEach");
  for (const Schedule& s : tinySchedules()) {
    const std::string threads = " with " + std::to_string(s.threads) + " threads";
    expect(viaCursor(matcher, text, s) == all, "the cursor" + threads);
    expect(viaVisit(matcher, text, s) == all, "forEach" + threads);
    expect(viaList(matcher, text, s) == all, "the list" + threads);
    expect(viaCount(matcher, text, s) == all.size(), "the count" + threads);
  }
  return ok;
}

// Pattern elements that exercise runs of lengths, several runs a start,
// fixed counts and folding.
const char* const kElements[] = {"a", "b", "A", "?", "*", "*", "*[a,b]", "?[!,a]", "*[$2,a-b]",
                                  "*[!,b]", "\xC0", "c"};
const char kAlphabet[] = {'a', 'b', 'c', 'A', 'B', ' ', '\xC0', '\xE0'};

TEST(MatcherSearchTest, EveryWayOfSearchingAgreesOnGeneratedCases) {
  testing::SeededRandom random(20261231);
  int failures = 0;
  for (int c = 0; c < 1500 && failures < 5; ++c) {
    std::string pattern;
    for (std::uint32_t n = random.below(5); n > 0; --n)
      pattern += kElements[random.below(std::size(kElements))];
    std::string text(random.below(c % 10 == 0 ? 60 : 20), ' ');
    const std::uint32_t spread = 2 + random.below(sizeof kAlphabet - 1);
    for (char& ch : text) ch = kAlphabet[random.below(spread)];
    if (!allAgree(pattern, text, static_cast<CaseMode>(random.below(3)))) ++failures;
  }
}

// A text long enough for the default schedule to split it over threads.
TEST(MatcherSearchTest, SeveralThreadsGiveTheListOfOne) {
  testing::SeededRandom random(7);
  std::string text(1 << 20, 'a');  // enough starts for 7 threads
  for (char& ch : text) ch = "aab<meta >\r\n"[random.below(12)];
  for (const char* pattern : {"<*[ ,#13,#10]meta*[!,>]>", "a*[!,<]b", "?", "*[$3,a-b]", "b*[!,<]"}) {
    SCOPED_TRACE(pattern);
    const std::vector<Match> one = Matcher(pattern, MatchOptions{.threads = 1}).findAll(text);
    for (const unsigned threads : {2u, 7u}) {
      const Matcher matcher(pattern, MatchOptions{.threads = threads});
      EXPECT_EQ(matcher.findAll(text), one) << threads << " threads";
      EXPECT_EQ(matcher.count(text), one.size()) << threads << " threads";
      EXPECT_EQ(viaForEach(matcher, text), one) << threads << " threads";
      EXPECT_EQ(viaRange(matcher, text), one) << threads << " threads";
    }
  }
}

TEST(MatcherSearchTest, TakesBytesAsSpansAndOffsetsAreZeroBased) {
  const Matcher matcher("b?", true);
  const std::vector<std::byte> bytes = {std::byte{'a'}, std::byte{'b'}, std::byte{'c'}, std::byte{'b'}};
  const std::vector<unsigned char> chars = {'a', 'b', 'c', 'b', 'x'};
  EXPECT_EQ(matcher.findAll(std::span<const std::byte>(bytes)), (std::vector<Match>{{1, 2}}));
  EXPECT_EQ(matcher.findAll(chars), (std::vector<Match>{{1, 2}, {3, 2}}));
  EXPECT_EQ(matcher.count(chars), 2u);
  const std::string text = "xxbyy";
  const Match m = matcher.findAll(text).at(0);
  EXPECT_EQ(text.substr(m.offset, m.length), "by");
}

TEST(MatcherSearchTest, ARangeCanBeLeftEarlyAndWalkedAgain) {
  const Matcher matcher("*", MatchOptions{.threads = 3});
  const std::string text(1 << 19, 'x');  // enough starts for a pool
  const MatchRange range = matcher.matches(text);
  std::size_t seen = 0;
  for (const Match& m : range) {
    if (++seen == 5) break;
    EXPECT_EQ(m, (Match{0, seen}));
  }
  auto it = range.begin();
  EXPECT_EQ(*it, (Match{0, 1}));
  std::advance(it, (1 << 19) - 1);
  EXPECT_EQ(*it, (Match{0, 1 << 19}));
  ++it;
  EXPECT_EQ(*it, (Match{1, 1}));
}

// --- resume, not replay ------------------------------------------------------

// The production engine, counting the batches it reports.
class CountingEngine final : public detail::Engine {
 public:
  explicit CountingEngine(std::shared_ptr<const detail::SearchPlan> plan)
      : Engine(plan), inner_(detail::makeEngine(plan)) {}

  std::unique_ptr<const detail::PreparedText> prepare(std::string_view text,
                                                      const detail::PrepareContext& context) const override {
    struct Relay final : detail::MatchReceiver {
      Relay(detail::MatchReceiver& to, std::atomic<std::size_t>& batches) : to(to), batches(batches) {}
      bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
        ++batches;
        return to.onMatches(offset, first, last);
      }
      void checkpoint() override { to.checkpoint(); }
      detail::MatchReceiver& to;
      std::atomic<std::size_t>& batches;
    };
    struct Prepared final : detail::PreparedText {
      Prepared(std::unique_ptr<const detail::PreparedText> inner, std::atomic<std::size_t>& batches)
          : inner(std::move(inner)), batches(batches) {}
      void run(detail::MatchReceiver& receiver, detail::StartRange starts) const override {
        Relay relay(receiver, batches);
        inner->run(relay, starts);
      }
      std::unique_ptr<const detail::PreparedText> inner;
      std::atomic<std::size_t>& batches;
    };
    return std::make_unique<Prepared>(inner_->prepare(text, context), batches);
  }

  mutable std::atomic<std::size_t> batches{0};

 private:
  std::unique_ptr<const detail::Engine> inner_;
};

// A start with many batches of matches runs once, whatever the buffers: its
// batches reach the visitor or the range with no more than one buffer of
// them reported twice.
TEST(MatcherSearchTest, AStartGoesOnWhereItsLastBatchStopped) {
  std::string text = "a";
  for (int k = 0; k < 3000; ++k) text += "bc";  // "a*b": 3000 batches at offset 0
  const Matcher plain("a*b");
  const std::vector<Match> all = plain.findAll(text);
  auto state = std::make_shared<detail::MatcherState>();
  state->plan = detail::MatcherAccess::state(plain)->plan;
  auto engine = std::make_unique<CountingEngine>(state->plan);
  const CountingEngine& counted = *engine;
  state->engine = std::move(engine);
  state->memoryBudget = std::size_t{1} << 30;
  for (const Schedule& s : tinySchedules()) {
    SCOPED_TRACE(std::to_string(s.threads) + " threads");
    counted.batches = 0;
    detail::MatchCursor cursor(state, text, s, {});
    std::vector<Match> seen;
    for (detail::Batch b; cursor.next(b);)
      for (std::size_t n = b.first; n <= b.last; ++n) seen.push_back({b.offset, n});
    EXPECT_EQ(seen, all);
    EXPECT_LE(counted.batches.load(), all.size() + s.cursorBatches + 1);
  }
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads, forEach");
    Schedule s = detail::scheduleFor(*state, text.size());
    s.threads = threads;
    counted.batches = 0;
    std::vector<Match> seen;
    const detail::BatchVisit collect = [](void* to, std::size_t offset, std::size_t first, std::size_t last) {
      for (std::size_t n = first; n <= last; ++n) static_cast<std::vector<Match>*>(to)->push_back({offset, n});
      return true;
    };
    detail::visitMatches(state, text, s, {}, collect, &seen);
    EXPECT_EQ(seen, all);
    EXPECT_LE(counted.batches.load(), all.size() + s.cursorBatches + 1);
  }
}

// --- the match limit and the memory budget ----------------------------------

using testing::errorOf;

TEST(MatcherSearchTest, TheLimitAllowsExactlyThatManyMatches) {
  const std::string tooMany = "Matcher: too many matches";
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"**", "ab"},           // 0;1 0;2 1;1, the first two in one batch
      {"a", "aaaaaaaaaaa"},   // a few in every chunk: the limit holds over their sum
      {"*[!,c]", "abcabcab"}, // runs cut by the limit
      {"x*", "yxab"},         // one run of lengths, the text's last, cut by the limit
  };
  for (const auto& c : cases) {
    const std::size_t total = Matcher(c.pattern).count(c.text);
    for (const Schedule& s : tinySchedules()) {
      SCOPED_TRACE(std::string(c.pattern) + " over " + c.text + ", " + std::to_string(s.threads) +
                   " threads");
      for (const std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{2}, total - 1, total}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const Matcher matcher(c.pattern, MatchOptions{.matchLimit = limit});
        const std::string expected = limit < total ? tooMany : "";
        EXPECT_EQ(errorOf([&] { viaList(matcher, c.text, s); }), expected);
        EXPECT_EQ(errorOf([&] { viaCount(matcher, c.text, s); }), expected);
        std::vector<Match> seen;
        EXPECT_EQ(errorOf([&] {
                    detail::MatchCursor cursor(detail::MatcherAccess::state(matcher), c.text, s, {});
                    for (detail::Batch b; cursor.next(b);)
                      for (std::size_t n = b.first; n <= b.last; ++n) seen.push_back({b.offset, n});
                  }),
                  expected);
        // A visitor gets the matches up to the limit before the error.
        EXPECT_EQ(seen.size(), std::min(limit, total));
        seen.clear();
        EXPECT_EQ(errorOf([&] { visitInto(matcher, c.text, s, seen); }), expected);
        EXPECT_EQ(seen.size(), std::min(limit, total));
        seen.clear();
        EXPECT_EQ(errorOf([&] { matcher.forEach(c.text, [&](Match m) { seen.push_back(m); }); }), expected);
        EXPECT_EQ(seen.size(), std::min(limit, total));
      }
    }
  }
  const Matcher limited("a", MatchOptions{.matchLimit = 2});
  EXPECT_EQ(errorOf([&] { viaForEach(limited, "aaa"); }), tooMany);
  EXPECT_EQ(errorOf([&] { viaRange(limited, "aaa"); }), tooMany);
  EXPECT_EQ(viaRange(limited, "aab").size(), 2u);
}

TEST(MatcherSearchTest, TheMemoryBudgetBoundsTheListOnly) {
  const Matcher matcher("a", MatchOptions{.memoryBudget = 3 * sizeof(Match)});
  EXPECT_EQ(matcher.findAll("aaa").size(), 3u);
  EXPECT_EQ(errorOf([&] { matcher.findAll("aaaa"); }), "Matcher: too many matches");
  EXPECT_EQ(matcher.count("aaaaaa"), 6u);
  EXPECT_EQ(viaForEach(matcher, "aaaaaa").size(), 6u);
}

// The budget refuses a list as soon as the count passes it, as the limit
// does: here within the first chunk, before any progress is reported.
TEST(MatcherSearchTest, TheMemoryBudgetRefusesAsSoonAsTheCountPassesIt) {
  std::string text;
  for (int k = 0; k < 40000; ++k) text += "ab";  // "*b": some 8 * 10^8 matches
  for (Schedule s : tinySchedules()) {
    SCOPED_TRACE(std::to_string(s.threads) + " threads");
    s.chunkStarts = 1000;
    // Start 0 alone has more matches than fit: the refusal comes before any
    // start is reported done.
    std::size_t furthest = 0;
    const Matcher matcher("*b", MatchOptions{.memoryBudget = 1000 * sizeof(Match),
                                             .progress = [&](std::size_t done) {
                                               furthest = std::max(furthest, done);
                                             }});
    EXPECT_EQ(errorOf([&] { viaList(matcher, text, s); }), "Matcher: too many matches");
    EXPECT_EQ(furthest, 0u);
  }
}

// The matches past those kept while counting come from a second run of
// their chunks, whole runs of lengths included.
TEST(MatcherSearchTest, TheListIsWholePastTheMatchesKeptWhileCounting) {
  const std::string text((std::size_t{1} << 20) + 1, 'x');
  const std::vector<Match> list = Matcher("?").findAll(text);
  ASSERT_EQ(list.size(), text.size());
  for (std::size_t k = 0; k < list.size(); ++k)
    if (list[k] != Match{k, 1}) FAIL() << "match " << k;
  // Runs of lengths, and a budget that leaves no room to keep anything
  // beside the list.
  const std::string page = "ab<ab>cd<e>" + std::string(40, 'f') + "<gh>";
  const Matcher planned("*[!,<]");
  const auto& items = detail::MatcherAccess::state(planned)->plan->items;
  const std::vector<Match> all = fromReference(testing::referenceMatches(items, page, CaseMode::latin1));
  for (const std::size_t budget : {all.size(), all.size() + 5, all.size() * 4}) {
    const Matcher matcher("*[!,<]", MatchOptions{.memoryBudget = budget * sizeof(Match)});
    for (const Schedule& s : tinySchedules())
      EXPECT_EQ(viaList(matcher, page, s), all) << s.threads << " threads";
  }
}

// A pattern of one length whose start filter decides each match hands a
// window of 16 Ki starts over at once: every way of searching gives the
// reference's list over windows and chunks that do not begin on a word of 64
// starts, with room to keep some of a chunk's matches while counting, or none.
TEST(MatcherSearchTest, MatchesOfOneLengthComeWholeOverWindowsAndChunks) {
  testing::SeededRandom random(16);
  std::string text;
  for (std::size_t k = 0; k < 40000; ++k) text += static_cast<char>('a' + random.below(k % 9000 < 6000 ? 3 : 12));
  for (const std::string pattern : {"a?c", "?[a-b]", "b??a"}) {
    const Matcher matcher(pattern, MatchOptions{.caseMode = CaseMode::exact});
    const auto& items = detail::MatcherAccess::state(matcher)->plan->items;
    const std::vector<Match> all = fromReference(testing::referenceMatches(items, text, CaseMode::exact));
    ASSERT_GT(all.size(), 1000u) << pattern;
    EXPECT_EQ(matcher.count(text), all.size()) << pattern;
    EXPECT_EQ(viaForEach(matcher, text), all) << pattern;
    for (const unsigned threads : {1u, 2u, 7u}) {
      Schedule s = detail::scheduleFor(*detail::MatcherAccess::state(matcher), text.size());
      s.threads = threads;
      s.chunkStarts = 1000 + threads;  // chunks begin inside a word of the filter's bits
      for (const std::size_t kept : {std::size_t{0}, std::size_t{100}, all.size()}) {
        s.keptMatches = kept;
        EXPECT_EQ(viaList(matcher, text, s), all) << pattern << ", " << threads << " threads, " << kept << " kept";
        EXPECT_EQ(viaCount(matcher, text, s), all.size()) << pattern << ", " << threads << " threads";
      }
    }
  }
}

// The ends of a start's long run of live positions are written a stretch of
// words at a time: every way of listing gives the reference's list where the
// ends lie on both sides of a word's edge, in runs across one, before and past
// gaps of about as many clear words as end a stretch, and where chunks and the
// matches kept while counting end amid a start's ends.
TEST(MatcherSearchTest, EndsWrittenByTheWordComeWholeAcrossEveryEdge) {
  std::string text(2200, 'x');
  for (const std::size_t at : {0u, 5u, 40u, 300u, 1000u, 1500u}) text[at] = '<';
  for (const std::size_t at : {62u, 63u, 64u, 65u, 127u, 128u, 191u, 255u, 256u, 257u, 700u, 1279u,
                               1280u, 1283u, 1855u, 1856u, 2190u, 2199u})
    text[at] = '>';
  // 8 and 9 clear words after 1283 and 1855: one stretch goes on, the next ends.
  const Matcher matcher("<*>", MatchOptions{.caseMode = CaseMode::exact});
  const auto& items = detail::MatcherAccess::state(matcher)->plan->items;
  const std::vector<Match> all = fromReference(testing::referenceMatches(items, text, CaseMode::exact));
  ASSERT_EQ(all.size(), 73u);
  EXPECT_EQ(matcher.findAll(text), all);
  for (const unsigned threads : {1u, 2u, 7u}) {
    Schedule s = detail::scheduleFor(*detail::MatcherAccess::state(matcher), text.size());
    s.threads = threads;
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{64}})
      for (const std::size_t kept : {std::size_t{0}, std::size_t{7}, std::size_t{20}, all.size()}) {
        s.chunkStarts = chunk;
        s.keptMatches = kept;
        EXPECT_EQ(viaList(matcher, text, s), all) << threads << " threads, chunks of " << chunk << ", " << kept
                                                  << " kept";
      }
  }
}

// --- stopping -------------------------------------------------------------------

TEST(MatcherSearchTest, ARequestedStopEndsEverySearch) {
  const std::string stopped = "Matcher: search stopped";
  std::stop_source source;
  source.request_stop();
  for (const unsigned threads : {1u, 4u}) {
    const Matcher matcher("a", MatchOptions{.threads = threads, .stop = source.get_token()});
    const std::string text(1 << 20, 'a');
    EXPECT_EQ(errorOf([&] { matcher.findAll(text); }), stopped);
    EXPECT_EQ(errorOf([&] { matcher.count(text); }), stopped);
    EXPECT_EQ(errorOf([&] { viaForEach(matcher, text); }), stopped);
    EXPECT_EQ(errorOf([&] { viaRange(matcher, text); }), stopped);
    // Even where nothing matches.
    EXPECT_EQ(errorOf([&] { matcher.count(std::string(1 << 20, 'b')); }), stopped);
  }
  // A stop requested while matches are handed on ends the search at the next start.
  std::stop_source later;
  const Matcher matcher("a", MatchOptions{.threads = 3, .stop = later.get_token()});
  std::size_t calls = 0;
  EXPECT_EQ(errorOf([&] {
              matcher.forEach(std::string(1 << 20, 'a'), [&](Match) {
                ++calls;
                later.request_stop();
              });
            }),
            stopped);
  EXPECT_EQ(calls, 1u);
  // The same from inside a walk of matches(): the batches buffered ahead of
  // the walk belong to later starts, and end too.
  std::stop_source walking;
  const Matcher walked("a", MatchOptions{.threads = 3, .stop = walking.get_token()});
  const std::string many(1 << 20, 'a');
  calls = 0;
  EXPECT_EQ(errorOf([&] {
              for (const Match m : walked.matches(many)) {
                (void)m;
                ++calls;
                walking.request_stop();
              }
            }),
            stopped);
  EXPECT_EQ(calls, 1u);
}

// A search's own token stops that search alone: the same Matcher, its
// copies and the next search go on as if nothing had happened. A stopped
// search throws on an empty text too, in every entry point alike.
TEST(MatcherSearchTest, AStopOfOneSearchLeavesTheOthersAlone) {
  const std::string stopped = "Matcher: search stopped";
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    const Matcher matcher("a", MatchOptions{.threads = threads});
    const Matcher copy = matcher;
    const std::string text(1 << 20, 'a');
    for (const std::string_view t : {std::string_view(text), std::string_view()}) {
      std::stop_source source;
      source.request_stop();
      const std::stop_token token = source.get_token();
      EXPECT_EQ(errorOf([&] { matcher.findAll(t, token); }), stopped);
      EXPECT_EQ(errorOf([&] { matcher.count(t, token); }), stopped);
      EXPECT_EQ(errorOf([&] { matcher.forEach(t, [](Match) {}, token); }), stopped);
      EXPECT_EQ(errorOf([&] {
                  for (const Match m : matcher.matches(t, token)) (void)m;
                }),
                stopped);
    }
    EXPECT_EQ(matcher.count(text), text.size());
    EXPECT_EQ(copy.findAll(text).size(), text.size());
    EXPECT_EQ(viaForEach(copy, text).size(), text.size());
    EXPECT_EQ(viaRange(matcher, "aa").size(), 2u);
  }
  // Stopped while it runs: the visitor sees the matches up to the stop only.
  std::stop_source source;
  const Matcher matcher("a", MatchOptions{.threads = 3});
  std::size_t calls = 0;
  EXPECT_EQ(errorOf([&] {
              matcher.forEach(std::string(1 << 20, 'a'), [&](Match) {
                ++calls;
                source.request_stop();
              }, source.get_token());
            }),
            stopped);
  EXPECT_EQ(calls, 1u);
  EXPECT_EQ(matcher.count("aaa"), 3u);
}

TEST(MatcherSearchTest, AVisitorsExceptionLeavesAPoolCleanly) {
  const Matcher matcher("?", MatchOptions{.threads = 4});
  std::size_t calls = 0;
  EXPECT_THROW(matcher.forEach(std::string(1 << 20, 'x'),
                               [&](Match) {
                                 if (++calls == 70000) throw std::runtime_error("enough");
                               }),
               std::runtime_error);
  EXPECT_EQ(calls, 70000u);
}

// The progress calls of one search, with the thread each came on.
struct ProgressLog {
  std::vector<std::size_t> values;
  std::vector<std::thread::id> threads;
  std::mutex mutex;  // a callback on the wrong thread fails the test, not the run
  void clear() {
    values.clear();
    threads.clear();
  }
  std::function<void(std::size_t)> callback() {
    return [this](std::size_t done) {
      const std::lock_guard lock(mutex);
      values.push_back(done);
      threads.push_back(std::this_thread::get_id());
    };
  }
  // Rises on the calling thread alone, never past the text, to its size last.
  void expectRisesTo(std::size_t size, const std::string& what) const {
    SCOPED_TRACE(what);
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // The whole is told once: the final total is not reported again.
    EXPECT_EQ(std::count(values.begin(), values.end(), size), 1);
    EXPECT_LE(*std::max_element(values.begin(), values.end()), size);
    EXPECT_EQ(values.back(), size);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()),
              static_cast<std::ptrdiff_t>(threads.size()));
  }
};

// Texts whose last chunk is short, and enough tiny chunks that the helper
// threads run many of them.
TEST(MatcherSearchTest, ProgressRisesToTheTextSizeOnTheCallingThread) {
  const std::string small(64 << 10 | 5, 'a');
  for (const Schedule& s : tinySchedules()) {
    ProgressLog log;
    const Matcher matcher("a*[!,b]a", MatchOptions{.progress = log.callback()});
    const std::string threads = " with " + std::to_string(s.threads) + " threads";
    for (const char* how : {"count", "list", "cursor", "forEach"}) {
      log.clear();
      // Lists and cursors hand out every match: a shorter text keeps them few.
      const std::size_t size = std::string_view(how) == "count" ? small.size() : 1001;
      const std::string_view text = std::string_view(small).substr(0, size);
      if (std::string_view(how) == "count") viaCount(matcher, text, s);
      else if (std::string_view(how) == "list") viaList(matcher, text, s);
      else if (std::string_view(how) == "cursor") viaCursor(matcher, text, s);
      else viaVisit(matcher, text, s);
      log.expectRisesTo(text.size(), how + threads);
    }
    // A text shorter than the first chunk, run to its end at once (no
    // match fills a buffer): no more starts than it has.
    Schedule wide = s;
    wide.chunkStarts = 1 << 16;
    const std::string_view text = "xaxxaxx";
    for (const char* how : {"count", "list", "cursor", "forEach"}) {
      log.clear();
      if (std::string_view(how) == "count") viaCount(matcher, text, wide);
      else if (std::string_view(how) == "list") viaList(matcher, text, wide);
      else if (std::string_view(how) == "cursor") viaCursor(matcher, text, wide);
      else viaVisit(matcher, text, wide);
      log.expectRisesTo(text.size(), how + threads + ", one chunk past the text");
    }
  }
  // Every entry point over one text, on 1 and 4 threads: the progress rises
  // to the text's size; `reportsBefore` asks for reports before the end too.
  const auto everySearchRisesTo = [](const char* pattern, std::string_view text, bool reportsBefore) {
    for (const unsigned threads : {1u, 4u}) {
      ProgressLog log;
      const Matcher matcher(pattern, MatchOptions{.threads = threads, .progress = log.callback()});
      const std::string t = std::to_string(text.size()) + " bytes with " + std::to_string(threads) + " threads";
      const std::vector<std::function<void()>> searches = {
          [&] { matcher.count(text); }, [&] { matcher.findAll(text); },
          [&] { matcher.forEach(text, [](Match) {}); }, [&] { viaRange(matcher, text); }};
      for (std::size_t k = 0; k < searches.size(); ++k) {
        log.clear();
        searches[k]();
        log.expectRisesTo(text.size(), "search " + std::to_string(k) + ", " + t);
        if (reportsBefore && threads == 1) {
          EXPECT_GT(log.values.size(), 2u) << "search " << k << ", " << t;  // also before the end
        }
      }
    }
  };
  // An empty text reports its total of 0.
  everySearchRisesTo("a", std::string_view(), false);
  everySearchRisesTo("a", "aba", false);
  everySearchRisesTo("b", std::string((3 << 20) + 5, 'a'), true);
}

// What the searches tell their progress through: a report tells a change
// only; a checkpoint tells the count again (so that a callback that stops
// a long search hears from it while the count stands still), but never the
// whole twice.
TEST(MatcherSearchTest, AWatchReportsChangesAndTheWholeOnce) {
  std::vector<std::size_t> seen;
  const detail::SearchWatch::Progress progress = [&](std::size_t done) { seen.push_back(done); };
  detail::SearchWatch watch({}, progress, 10);
  watch.report();
  watch.report();
  watch.done(3);
  watch.report();
  watch.report();
  watch.checkpoint();
  watch.done(7);
  watch.report();
  watch.checkpoint();
  watch.report();
  watch.finish(10);
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 3, 3, 10}));
}

// A list whose count goes over to groups and back to listing (lines of
// "ab", every start a match or next to one): the progress of the count and
// of the listing together still never passes the text nor falls.
TEST(MatcherSearchTest, ProgressOfAListThatCountsByGroupsStaysWithinTheText) {
  for (const std::size_t lines : {210'000u, 300'000u, 420'000u}) {
    std::string text;
    for (std::size_t k = 0; k < lines; ++k) text += "ab\n";
    for (const unsigned threads : {1u, 8u}) {
      ProgressLog log;
      const Matcher matcher("a*[!,#10]b", MatchOptions{.threads = threads, .progress = log.callback()});
      EXPECT_EQ(matcher.findAll(text).size(), lines);
      log.expectRisesTo(text.size(), std::to_string(text.size()) + " bytes on " + std::to_string(threads) +
                                         " threads");
    }
  }
}

// A stop asked for by the progress callback ends a search that finds
// nothing before it has searched the whole text.
TEST(MatcherSearchTest, AStopFromTheProgressCallbackEndsASearchWithoutMatches) {
  std::string text;
  for (int k = 0; k < (4 << 20); ++k) text += "ab";  // "b?a" never matches
  for (const unsigned threads : {1u, 4u}) {
    const std::string t = " with " + std::to_string(threads) + " threads";
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE("search " + std::to_string(k) + t);
      std::stop_source source;
      std::vector<std::size_t> seen;
      const Matcher matcher("b?a", MatchOptions{.threads = threads, .progress = [&](std::size_t done) {
                                                  seen.push_back(done);
                                                  source.request_stop();
                                                }});
      const std::stop_token token = source.get_token();
      const std::vector<std::function<void()>> searches = {
          [&] { matcher.count(text, token); }, [&] { matcher.findAll(text, token); },
          [&] { matcher.forEach(text, [](Match) {}, token); },
          [&] {
            for (const Match m : matcher.matches(text, token)) (void)m;
          }};
      EXPECT_EQ(errorOf(searches[static_cast<std::size_t>(k)]), "Matcher: search stopped");
      ASSERT_FALSE(seen.empty());
      EXPECT_LT(seen.back(), text.size() / 2);
      EXPECT_LE(seen.size(), 2u);
    }
  }
}

// --- case modes -------------------------------------------------------------------

TEST(MatcherSearchTest, CaseModesFoldTheirOwnLetters) {
  const struct {
    std::string pattern, text;
    std::size_t exact, latin1, ascii;  // matches in each mode
  } cases[] = {
      {"a", "A", 0, 1, 1},           {"Z", "z", 0, 1, 1},
      {"@", "`", 0, 0, 0},           {"[", "{", 0, 0, 0},  // the neighbours of A-Z
      {"\xC0", "\xE0", 0, 1, 0},     {"\xDE", "\xFE", 0, 1, 0},
      {"\xD7", "\xF7", 0, 0, 0},     {"\xDF", "\xFF", 0, 0, 0},
      {"\xE0", "\xE0", 1, 1, 1},     {"\xC0", "\xC0", 1, 1, 1},
      // UTF-8 "é" against the last two bytes of "ã©": only ISO 8859-1 folds lead bytes.
      {"\xC3\xA9", "\xE3\xA9", 0, 1, 0},
      {"?[A-C]", "abcABC", 3, 6, 6}, {"?[#65]", "Aa", 1, 0, 0},  // codes are not folded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("pattern \"" + c.pattern + "\", text \"" + c.text + "\"");
    EXPECT_EQ(Matcher(c.pattern, MatchOptions{.caseMode = CaseMode::exact}).count(c.text), c.exact);
    EXPECT_EQ(Matcher(c.pattern, MatchOptions{.caseMode = CaseMode::latin1}).count(c.text), c.latin1);
    EXPECT_EQ(Matcher(c.pattern, MatchOptions{.caseMode = CaseMode::ascii}).count(c.text), c.ascii);
  }
  EXPECT_EQ(Matcher("x").caseMode(), CaseMode::latin1);
  EXPECT_EQ(Matcher("x", true).caseMode(), CaseMode::exact);
}

TEST(MatcherSearchTest, KnowsTheLengthsItsMatchesCanTake) {
  EXPECT_EQ(Matcher("a?*[$3,b]").minLength(), 5u);
  EXPECT_EQ(Matcher("a?*[$3,b]").maxLength(), 5u);
  EXPECT_EQ(Matcher("a*b").minLength(), 2u);
  EXPECT_EQ(Matcher("a*b").maxLength(), std::nullopt);
}

}  // namespace
}  // namespace gleaner
