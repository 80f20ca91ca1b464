// For each start, the set of positions reachable after each item, kept as
// ascending disjoint spans: a fixed item keeps the positions whose next n
// bytes pass, a variable item widens each span to the end of its run. Every
// byte is looked at once per span and item, so the work is polynomial; the
// final spans are the match lengths, ascending and distinct by construction.
// Starts are skipped by a vector scan over the bytes that every match shows
// at a few fixed offsets, and stop where the minimal length no longer fits.
// While a start has one position or one run, its steps test single bytes
// instead of lists of spans.
#include "engines/span/SpanEngine.h"

#include "scan/WorkCounter.h"
#include "plan/EngineTuning.h"
#include "scan/LiteralSearch.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gleaner::detail {
namespace {

// How far into a match the start filter looks for bytes that every match
// shows at a fixed offset: a rare byte far in (the end of a long fixed run)
// decides as well as one at the start.
constexpr std::int64_t kFilterDepth = 256;

// First index in [from, to) whose byte is in `set`, or `to`: a few bytes
// directly, the rest by the vector scan.
inline std::size_t find(const ScanSet& stops, const std::uint8_t* text, std::size_t from,
                            std::size_t to) {
  const std::size_t quickEnd = std::min(to, from + 8);
  for (std::size_t p = from; p < quickEnd; ++p)
    if (stops.member[text[p]]) {
      GLEANER_WORK(1);
      return p;
    }
  const std::size_t found = quickEnd == to ? to : findFirstIn(stops, text, quickEnd, to);
  GLEANER_WORK(1 + (found - from) / 32);
  return found;
}

// A step of a pattern position automaton, used to find the bytes that every
// match must show at its first few offsets.
struct Place {
  std::size_t step;
  std::int64_t taken;  // bytes of a fixed step consumed so far
  friend bool operator<(const Place& a, const Place& b) {
    return a.step != b.step ? a.step < b.step : a.taken < b.taken;
  }
  friend bool operator==(const Place&, const Place&) = default;
};

}  // namespace

SpanEngine::SpanEngine(std::shared_ptr<const SearchPlan> plan) : Engine(std::move(plan)) {
  if (plan_->hasCharacterSteps()) {
    characters_ = std::make_unique<CharacterSteps>(*plan_);
    return;
  }
  for (const PlanStep& planned : plan_->steps) {
    Step step;
    step.count = planned.count;
    step.minAfter = planned.minAfter;
    step.takesAll = planned.accepted == TCharSet::full();
    if (!steps_.empty() && steps_.back().count == 0) {
      const TCharSet& before = plan_->steps[steps_.size() - 1].accepted;
      step.disjointBefore = (before.complement() | planned.accepted.complement()) == TCharSet::full();
    }
    step.stops = tables_.intern(planned.accepted.complement());
    step.passes = tables_.intern(planned.accepted);
    steps_.push_back(step);
  }
  fixedTail_ = steps_.size();
  while (fixedTail_ > 0 && steps_[fixedTail_ - 1].count > 0) --fixedTail_;
  buildFilter();
}

void SpanEngine::buildFilter() {
  if (plan_->neverMatches || steps_.empty() || plan_->minLength == 0) return;
  // Which bytes can stand at offset t of a match, for the first few offsets
  // that every match has: follow the places of the pattern byte by byte.
  const std::int64_t depth = std::min<std::int64_t>(plan_->minLength, kFilterDepth);
  const std::size_t end = steps_.size();
  std::vector<Place> places{{0, 0}};
  std::vector<std::pair<TCharSet, std::size_t>> tests;
  for (std::int64_t t = 0; t < depth; ++t) {
    // Close over variable steps, which may take nothing.
    std::vector<Place> closed;
    for (Place place : places) {
      closed.push_back(place);
      while (place.step < end && steps_[place.step].count == 0) {
        place = {place.step + 1, 0};
        closed.push_back(place);
      }
    }
    std::sort(closed.begin(), closed.end());
    closed.erase(std::unique(closed.begin(), closed.end()), closed.end());
    TCharSet here;
    places.clear();
    for (const Place& place : closed) {
      if (place.step == end) continue;
      here |= plan_->steps[place.step].accepted;
      const Step& step = steps_[place.step];
      if (step.count == 0)
        places.push_back(place);
      else if (place.taken + 1 < step.count)
        places.push_back({place.step, place.taken + 1});
      else
        places.push_back({place.step + 1, 0});
    }
    if (!(here == TCharSet::full())) tests.emplace_back(here, static_cast<std::size_t>(t));
  }
  // The rarest sets first: they decide most starts alone.
  std::vector<double> commonness;
  for (const auto& test : tests) commonness.push_back(commonnessOf(test.first));
  std::vector<std::size_t> order(tests.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return commonness[a] < commonness[b]; });
  std::vector<std::pair<TCharSet, std::size_t>> sorted;
  for (std::size_t i : order) sorted.push_back(tests[i]);
  tests.swap(sorted);
  const bool allTested = tests.size() <= StartFilter::kMaxTests;
  if (!allTested) tests.resize(StartFilter::kMaxTests);
  // A test costs the scan of every block; past the first it is kept only
  // where the starts it turns away, in typical text, cost more than that:
  // a start tried costs about what one more test costs over 200 bytes.
  constexpr double kWorthKeeping = 1.0 / 200;
  // How rare the starts are by all the tests found, dropped ones too.
  for (const auto& test : tests) filterCommonness_ += commonnessOf(test.first);
  double passing = std::exp(commonnessOf(tests.empty() ? TCharSet::full() : tests[0].first));
  std::size_t kept = std::min<std::size_t>(tests.size(), 1);
  for (; kept < tests.size(); ++kept) {
    const double rate = std::exp(commonnessOf(tests[kept].first));
    if (passing * (1 - rate) < kWorthKeeping) break;
    passing *= rate;
  }
  const std::size_t found = tests.size();
  tests.resize(kept);
  filterDecides_ = allTested && found == kept && plan_->maxLength == plan_->minLength &&
                   plan_->minLength <= kFilterDepth &&
                   std::none_of(steps_.begin(), steps_.end(), [](const Step& step) { return step.count == 0; });
  std::vector<std::uint32_t> tableOf;
  for (const auto& test : tests) tableOf.push_back(tables_.intern(test.first));
  // Interning may grow the tables: take the addresses only now.
  for (std::size_t i = 0; i < tests.size(); ++i) filter_.add(tests[i].second, &tables_[tableOf[i]]);
  // Leading one-byte steps that the filter tests as they stand: a start it
  // passes has taken them already.
  for (std::size_t& k = filteredSteps_; k < steps_.size() && steps_[k].count == 1 && !steps_[k].takesAll;
       ++k) {
    const TCharSet& accepted = plan_->steps[k].accepted;
    const auto same = [&](const auto& test) { return test.second == k && test.first == accepted; };
    if (std::none_of(tests.begin(), tests.end(), same)) break;
  }
}

// The working state of one run: two span lists reused for every start.
class SpanEngine::Run {
  // Fixed steps of up to this many bytes test them one by one.
  static constexpr std::int64_t kDirectTest = 16;
  // Spans of fewer positions than this that a one-byte step tests one by one.
  static constexpr std::int64_t kDirectSpan = 32;
  // A reach wider than a MiB, followed by fixed steps only, is taken through
  // them a piece at a time, each piece's ends reported before the next is
  // read, pieces of 256 positions first and twice as many each time up to
  // 64 KiB: a receiver that stops at the first match costs about what was
  // read to find it. (Narrower reaches in pieces cost `<*>` over 256 KiB a
  // quarter more.)
  static constexpr std::int64_t kPiecedReach = std::int64_t{1} << 20;
  static constexpr std::int64_t kTailPiece = std::int64_t{64} << 10;
  static constexpr std::int64_t kFirstTailPiece = 256;

 public:
  Run(const SpanEngine& program, std::string_view text, MatchReceiver& receiver, Scratch& scratch,
      WorkLimit* limit = nullptr)
      : program_(program),
        text_(reinterpret_cast<const std::uint8_t*>(text.data())),
        length_(static_cast<std::int64_t>(text.size())),
        receiver_(receiver),
        reach_(scratch.reach),
        next_(scratch.next),
        known_(scratch.known),
        limit_(limit) {
    // Positions within this text only.
    known_.assign(program.steps_.size(), Known{});
    if (limit_) {
      left_ = limit_->left;
      startCost_ = limit_->startCharge + limit_->stepCharge * static_cast<double>(program.steps_.size());
    }
  }
  ~Run() {
    if (!limit_) return;
    limit_->left = left_;
    limit_->startsTried += tried_;
  }

  // The first start whose matches were not reported, or nullopt when the
  // receiver stopped the run.
  std::optional<std::size_t> all(StartRange starts) {
    const std::int64_t lastStart = length_ - std::max<std::int64_t>(program_.plan_->minLength, 1);
    if (lastStart < 0) return starts.end;
    const auto end = std::min(static_cast<std::size_t>(lastStart + 1), starts.end);
    if (starts.begin >= end) return starts.end;
    std::size_t passed = starts.begin;  // where the limit last grew
    // A start's matches go out at its end, or piece by piece over a wide
    // reach: one given up has reported those up to limit.reportedLength.
    const auto tried = [&](std::size_t start) -> std::optional<bool> {
      if (!charged(start, passed)) {
        limit_->reportedLength = 0;
        return std::nullopt;
      }
      const bool went = at(static_cast<std::int64_t>(start));
      if (gaveUp_) {
        limit_->reportedLength = reportedLength_;
        return std::nullopt;
      }
      return went;
    };
    // A few starts are quicker tried than filtered.
    if (end - starts.begin < 16) {
      for (std::size_t start = starts.begin; start < end; ++start) {
        if (!program_.filter_.passes(text_, start)) continue;
        const std::optional<bool> went = tried(start);
        if (!went) return start;
        if (!*went) return std::nullopt;
      }
      return starts.end;
    }
    if (program_.filterDecides_) return decided(starts.begin, end, passed, starts.end);
    StartFilter::Seen seen;
    for (std::size_t from = starts.begin; from < end;) {
      const std::size_t start = program_.filter_.next(text_, from, end, seen);
      GLEANER_WORK(1 + (start - from) / 32);
      if (start >= end) break;
      const std::optional<bool> went = tried(start);
      if (!went) return start;
      if (!*went) return std::nullopt;
      from = start + 1;
    }
    return starts.end;
  }

 private:
  // What the limit gives for the starts moved past since `passed`, less
  // what it takes for trying `start`; false when that leaves less than
  // nothing, and the start is given up before it reports.
  bool charged(std::size_t start, std::size_t& passed) {
    if (!limit_) return true;
    ++tried_;
    left_ += limit_->share * static_cast<double>(start - passed) - startCost_;
    passed = start;
    return left_ >= 0;
  }

  // Where the filter decides: each start it passes is a match of the one
  // length, reported from the filter's bits a window at a time: whole, or,
  // under a first try's limit, start by start, each charged as any start
  // tried so that the try gives up alike.
  std::optional<std::size_t> decided(std::size_t from, std::size_t end, std::size_t passed, std::size_t done) {
    constexpr std::size_t kWindow = 16384;
    std::uint64_t bits[kWindow / 64];
    const auto length = static_cast<std::size_t>(program_.plan_->minLength);
    for (std::size_t at = from; at < end; at += kWindow) {
      const std::size_t n = std::min(kWindow, end - at);
      const std::size_t words = (n + 63) / 64;
      program_.filter_.passing(text_, at, at + n, bits);
      GLEANER_WORK(1 + n / 32);
      if (!limit_) {
        if (!receiver_.onStartBits(at, bits, words, length)) return std::nullopt;
        continue;
      }
      for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t b = bits[w]; b != 0; b &= b - 1) {
          const std::size_t start = at + w * 64 + static_cast<std::size_t>(__builtin_ctzll(b));
          if (!charged(start, passed)) return start;
          if (!receiver_.onMatches(start, length, length)) return std::nullopt;
        }
      }
    }
    return done;
  }

  // A one-byte step over the positions [lo, to] tested one by one, where
  // they are fewer than kDirectSpan (as the run of a word: cheaper than two
  // scans for each passing stretch) and the limit covers them: hands each
  // stretch of passing positions on to `ends` as the positions after it;
  // false where `ends` said stop. Nothing, and nothing tested, otherwise.
  template <class Ends>
  std::optional<bool> directEnds(const ScanSet& passes, std::int64_t lo, std::int64_t to, const Ends& ends) {
    if (to - lo >= kDirectSpan || !charge(to - lo + 1)) return std::nullopt;
    GLEANER_WORK(1 + (to - lo) / 32);
    std::int64_t first = -1;  // the stretch of passing positions from first to p - 1
    for (std::int64_t p = lo; p <= to; ++p) {
      if (passes.member[text_[p]]) {
        if (first < 0) first = p;
        continue;
      }
      if (first >= 0 && !ends(first + 1, p)) return false;
      first = -1;
    }
    return first < 0 || ends(first + 1, to + 1);
  }

  // Takes `bytes` of direct tests from what the limit leaves, as a scan of
  // them would; false, and nothing taken, where they do not fit.
  bool charge(std::int64_t bytes) {
    if (!limit_) return true;
    const double cost = static_cast<double>(bytes) + limit_->scanCharge;
    if (gaveUp_ || left_ < cost) return false;
    left_ -= cost;
    return true;
  }

  // find() within what the limit leaves; gives the start up where it would
  // pass it, and then returns `to`.
  std::size_t scan(const ScanSet& set, std::size_t from, std::size_t to) {
    if (!limit_ || to <= from) return find(set, text_, from, to);
    if (gaveUp_) return to;
    const auto room = static_cast<std::size_t>(std::max(0.0, left_));
    const bool capped = to - from > room;
    const std::size_t end = capped ? from + room : to;
    const std::size_t found = find(set, text_, from, end);
    if (capped && found == end) {
      gaveUp_ = true;
      return to;
    }
    // The call costs too: many short scans cost as much as a long one.
    left_ -= static_cast<double>(found - from) + limit_->scanCharge;
    return found;
  }

  static void add(std::vector<Span>& spans, std::int64_t lo, std::int64_t hi) {
    GLEANER_WORK(1);
    if (!spans.empty() && lo <= spans.back().hi + 1) {
      spans.back().hi = std::max(spans.back().hi, hi);
      return;
    }
    spans.push_back({lo, hi});
  }

  // Positions p in the spans from which `count` bytes pass, moved on by
  // count. Alternates between looking for a passing byte and for the stop
  // that ends its run, so that rare and common sets are both passed quickly.
  void fixed(const Step& step, const ScanSet& passes, const ScanSet& stops) {
    const std::int64_t count = step.count;
    const std::int64_t lastFrom = length_ - step.minAfter - count;
    for (const Span& span : reach_) {
      const std::int64_t to = std::min(span.hi, lastFrom);
      if (span.lo > to) break;  // later spans lie further right still
      const auto keep = [&](std::int64_t lo, std::int64_t hi) {
        add(next_, lo, hi);
        return true;
      };
      if (count == 1 && directEnds(passes, span.lo, to, keep).has_value()) continue;
      for (std::int64_t p = span.lo; p <= to;) {
        p = static_cast<std::int64_t>(
            scan(passes, static_cast<std::size_t>(p), static_cast<std::size_t>(to + 1)));
        if (p > to) break;
        const auto stop = static_cast<std::int64_t>(
            scan(stops, static_cast<std::size_t>(p + 1), static_cast<std::size_t>(to + count)));
        if (stop - count >= p) add(next_, p + count, std::min(stop - count, to) + count);
        p = stop + 1;
      }
    }
  }

  // Each span widened to the end of the run of passing bytes after it.
  void variable(const Step& step, const ScanSet& stops) {
    const std::int64_t limit = length_ - step.minAfter;
    for (const Span& span : reach_) {
      const std::int64_t to = std::min(span.hi, limit);
      if (span.lo > to) break;
      if (!next_.empty() && next_.back().hi >= to) continue;  // inside the run found last
      const std::int64_t end =
          step.takesAll ? limit
                        : static_cast<std::int64_t>(scan(stops, static_cast<std::size_t>(to),
                                                             static_cast<std::size_t>(limit)));
      add(next_, span.lo, end);
    }
  }

  // Whether the `step.count` bytes from p all pass the fixed step `index`,
  // which every start before this one reached at a lower p. A few bytes are
  // tested directly; for more, the stretch known to pass (or the failing
  // byte known to end it) is kept from the starts before and extended by at
  // least a step's length, so each byte is scanned once per step whatever
  // the count.
  bool allPass(std::size_t index, const Step& step, std::int64_t p) {
    const std::int64_t end = p + step.count;
    if (step.count <= kDirectTest) {
      GLEANER_WORK(step.count);
      const ScanSet& passes = program_.tables_[step.passes];
      for (std::int64_t i = p; i < end; ++i)
        if (!passes.member[text_[i]]) return false;
      return true;
    }
    Known& known = known_[index];
    if (p < known.from || p > known.to) known = {p, p, false};
    if (end <= known.to) return true;
    if (known.failing) return false;  // the byte at known.to fails, and lies before end
    const std::int64_t scanEnd = std::min(length_, std::max(end, known.to + step.count));
    known.to = static_cast<std::int64_t>(scan(program_.tables_[step.stops],
                                              static_cast<std::size_t>(known.to),
                                              static_cast<std::size_t>(scanEnd)));
    known.failing = known.to < scanEnd;
    return end <= known.to;
  }

  enum class Quick { taken, dead, no };
  // A step taken without lists while the reachable positions are one span
  // [lo, hi]: one position (lo == hi), or one run whose bytes before hi all
  // passed the variable step just taken (oneRun).
  Quick quick(std::size_t index, const Step& step, std::int64_t& lo, std::int64_t& hi, bool& oneRun) {
    if (step.count > 0 && (lo == hi || (oneRun && step.disjointBefore))) {
      // One position and a fixed step, as in a literal: test its bytes.
      // After one run of a variable step whose bytes this step never takes,
      // only the run's end can begin it.
      if (hi + step.count > length_ - step.minAfter) return Quick::dead;
      if (!step.takesAll && !allPass(index, step, hi)) return Quick::dead;
      lo = hi = hi + step.count;
      oneRun = false;
      return Quick::taken;
    }
    if (step.count == 0 && lo == hi && !step.takesAll) {
      // The run of passing bytes from the one position.
      const std::int64_t limit = length_ - step.minAfter;
      if (lo > limit) return Quick::dead;
      hi = static_cast<std::int64_t>(scan(program_.tables_[step.stops], static_cast<std::size_t>(lo),
                                          static_cast<std::size_t>(limit)));
      oneRun = true;
      return Quick::taken;
    }
    return Quick::no;
  }

  bool at(std::int64_t start) {
    const std::vector<Step>& steps = program_.steps_;
    GLEANER_WORK(steps.size());
    const auto offset = static_cast<std::size_t>(start);
    reportedLength_ = 0;
    const auto report = [&](std::int64_t from, std::int64_t to) {
      from = std::max(from, start + 1);
      if (from > to) return true;
      reportedLength_ = static_cast<std::size_t>(to - start);
      if (limit_) limit_->firstCredit = 0;
      return receiver_.onMatches(offset, static_cast<std::size_t>(from - start), static_cast<std::size_t>(to - start));
    };
    // The first steps with the one span in locals, out of the lists: a
    // start that fails early costs a few byte tests. Those the start
    // filter tested are taken.
    std::int64_t lo = start + static_cast<std::int64_t>(program_.filteredSteps_), hi = lo;
    bool oneRun = false;
    std::size_t index = program_.filteredSteps_;
    for (; index < steps.size(); ++index) {
      const Quick taken = quick(index, steps[index], lo, hi, oneRun);
      if (taken == Quick::dead || gaveUp_) return true;
      if (taken == Quick::no) break;
    }
    if (index == steps.size()) return report(lo, hi);
    if (index + 1 == steps.size() && oneRun && steps[index].count == 1) {
      // One byte after one short run, the last step (as `th*[a-z]e` in a
      // word): the ends go out as they are found, with no span lists.
      const std::optional<bool> reported =
          directEnds(program_.tables_[steps[index].passes], lo, std::min(hi, length_ - 1), report);
      if (reported) return *reported;
    }
    const ScanSet* tables = program_.tables_.data();
    reach_.clear();
    reach_.push_back({lo, hi});
    for (; index < steps.size(); ++index) {
      const Step& step = steps[index];
      if (index >= program_.fixedTail_ && reach_.back().hi - reach_.front().lo > kPiecedReach)
        return tailByPieces(index, report);
      if (reach_.size() == 1) {
        const Quick taken = quick(index, step, reach_[0].lo, reach_[0].hi, oneRun);
        if (taken == Quick::dead || gaveUp_) return true;
        if (taken == Quick::taken) continue;
      }
      oneRun = false;
      next_.clear();
      if (step.count > 0)
        fixed(step, tables[step.passes], tables[step.stops]);
      else
        variable(step, tables[step.stops]);
      reach_.swap(next_);
      if (reach_.empty() || gaveUp_) return true;
    }
    if (gaveUp_) return true;
    for (const Span& span : reach_)
      if (!report(span.lo, span.hi)) return false;
    return true;
  }

  // The fixed steps from `index` on over the reach, a piece of it at a time:
  // a fixed step moves each position on by its count, so the ends of one
  // piece all come before those of the next, and go out before it is read.
  template <class Report>
  bool tailByPieces(std::size_t index, const Report& report) {
    const std::vector<Step>& steps = program_.steps_;
    const ScanSet* tables = program_.tables_.data();
    std::vector<Span> whole;
    whole.swap(reach_);
    std::size_t at = 0;
    std::int64_t piece = kFirstTailPiece;
    for (std::int64_t a = whole.front().lo; at < whole.size(); a += piece, piece = std::min(2 * piece, kTailPiece)) {
      const std::int64_t b = a + piece;  // the piece's positions: [a, b)
      if (limit_ && limit_->firstCredit > 0) {
        const double credit = std::min(limit_->firstShare * static_cast<double>(piece), limit_->firstCredit);
        left_ += credit;
        limit_->firstCredit -= credit;
      }
      reach_.clear();
      while (at < whole.size() && whole[at].lo < b) {
        const Span span = whole[at];
        reach_.push_back({std::max(span.lo, a), std::min(span.hi, b - 1)});
        if (span.hi >= b) break;
        ++at;
      }
      for (std::size_t k = index; k < steps.size() && !reach_.empty(); ++k) {
        next_.clear();
        fixed(steps[k], tables[steps[k].passes], tables[steps[k].stops]);
        reach_.swap(next_);
        if (gaveUp_) return true;
      }
      for (const Span& span : reach_)
        if (!report(span.lo, span.hi)) return false;
    }
    return true;
  }

  const SpanEngine& program_;
  const std::uint8_t* text_;
  std::int64_t length_;
  MatchReceiver& receiver_;
  std::vector<Span>& reach_;
  std::vector<Span>& next_;
  std::vector<Known>& known_;
  WorkLimit* limit_;
  double left_ = 0;     // bytes the limit leaves, while the run lasts
  bool gaveUp_ = false;  // the start walked now went past the limit
  double startCost_ = 0;  // what the limit charges a start before it walks
  std::size_t tried_ = 0;  // starts charged, for the limit's startsTried
  std::size_t reportedLength_ = 0;  // of the start walked now, the longest reported
};

namespace {

class SpanPrepared final : public PreparedText {
 public:
  SpanPrepared(const SpanEngine& engine, std::string_view text) : engine_(engine), text_(text) {}
  void run(MatchReceiver& receiver, StartRange starts) const override {
    engine_.search(text_, receiver, starts);
  }

 private:
  const SpanEngine& engine_;
  std::string_view text_;
};

}  // namespace

std::unique_ptr<const PreparedText> SpanEngine::prepare(std::string_view text,
                                                      const PrepareContext& context) const {
  if (characters_) return characters_->prepare(text, context, EngineTuning{}.memoryCap);
  return std::make_unique<SpanPrepared>(*this, text);
}

bool SpanEngine::search(std::string_view text, MatchReceiver& receiver, StartRange starts,
                        Scratch& scratch) const {
  if (characters_) return characters_->search(text, receiver, starts);
  if (plan_->neverMatches || steps_.empty()) return true;
  return Run(*this, text, receiver, scratch).all(starts).has_value();
}

std::optional<std::size_t> SpanEngine::searchWithin(std::string_view text, MatchReceiver& receiver,
                                                    StartRange starts, Scratch& scratch, WorkLimit& limit) const {
  if (characters_) {
    // Each byte the character walk takes counts as one scanned; a start
    // given up has reported none of its lengths.
    CharacterSteps::Allowance allowance{
        limit.left, limit.share,
        limit.startCharge + limit.stepCharge * static_cast<double>(plan_->steps.size())};
    const std::optional<std::size_t> at = characters_->searchWithin(text, receiver, starts, allowance);
    limit.left = allowance.left;
    limit.startsTried += allowance.startsTried;
    limit.reportedLength = 0;
    return at;
  }
  if (plan_->neverMatches || steps_.empty()) return starts.end;
  return Run(*this, text, receiver, scratch, &limit).all(starts);
}

}  // namespace gleaner::detail
