// The output-linear engine. Live positions: bit p of live[k] is set when
// steps k ... N-1 can take the bytes from p on and complete a match within
// the text. They are computed once per text from the last step backwards, a
// word of 64 positions at a time: a fixed step shifts the next step's bits
// and keeps the positions whose run of passing bytes is long enough (found by
// doubling), a literal keeps its occurrences, and a variable step spreads the
// next step's bits backwards over runs of passing bytes (a carry-free fill
// within each word, a carry between words).
//
// The enumeration of one start then pulls the reachable positions of every
// step lazily and in ascending order: each step answers "the first of my
// positions at or after x". A fixed step or literal answers by asking the
// step before it for x - n; a variable step keeps the run it is spreading
// over and answers from its live bits, and asks the step before it at most
// once when that run holds no live position at or after x. Every position
// handed on is live, so no question goes unanswered, and consecutive ends are
// handed to the receiver as one run of lengths.
#include "LinearEngine.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "WorkCounter.h"

namespace gleaner::detail {
namespace {

constexpr std::size_t kNone = BitIndex::kNone;
// Fixed steps of one byte each, up to this many bytes apiece, join a literal.
constexpr std::int64_t kLiteralPiece = 64;
// Patterns whose matches are at most this long go to the span engine.
constexpr std::int64_t kShortMatch = 64;

std::uint32_t internSet(std::vector<ScanSet>& sets, std::vector<TCharSet>& keys, const TCharSet& set) {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == set) return static_cast<std::uint32_t>(i);
  keys.push_back(set);
  sets.emplace_back(set);
  return static_cast<std::uint32_t>(sets.size() - 1);
}

// dst[p] = src[p + shift] (all ones where src is null) for positions
// 0 ... last - shift, 0 beyond; when `conjoin`, dst[p] &= that instead.
void shifted(std::uint64_t* dst, const std::uint64_t* src, std::size_t words, std::size_t last,
             std::size_t shift, bool conjoin) {
  if (!src) {
    // Ones over 0 ... last - shift.
    const std::size_t count = shift <= last ? last - shift + 1 : 0;
    for (std::size_t w = 0; w < words; ++w) {
      const std::size_t lo = w * 64;
      std::uint64_t bits = 0;
      if (lo + 64 <= count) bits = ~std::uint64_t{0};
      else if (lo < count) bits = (std::uint64_t{1} << (count - lo)) - 1;
      dst[w] = conjoin ? dst[w] & bits : bits;
    }
    return;
  }
  const std::size_t q = shift / 64;
  const unsigned r = static_cast<unsigned>(shift % 64);
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t lo = w + q < words ? src[w + q] : 0;
    std::uint64_t bits = lo;
    if (r) {
      const std::uint64_t hi = w + q + 1 < words ? src[w + q + 1] : 0;
      bits = (lo >> r) | (hi << (64 - r));
    }
    dst[w] = conjoin ? dst[w] & bits : bits;
  }
}

// Sets the bits 0 ... last, clears the rest.
void ones(std::uint64_t* dst, std::size_t words, std::size_t last) { shifted(dst, nullptr, words, last, 0, false); }

// Within one word: g[i] |= exists j > i with g[j] and m[i .. j) all set.
inline std::uint64_t fillDown(std::uint64_t g, std::uint64_t m) {
  g |= m & (g >> 1);
  std::uint64_t p = m & (m >> 1);
  g |= p & (g >> 2);
  p &= p >> 2;
  g |= p & (g >> 4);
  p &= p >> 4;
  g |= p & (g >> 8);
  p &= p >> 8;
  g |= p & (g >> 16);
  p &= p >> 16;
  g |= p & (g >> 32);
  return g;
}

class EmptyText final : public PreparedText {
 public:
  void run(MatchReceiver&, StartRange) const override {}
};

// The live positions of one text (or one window of a text), reusable for
// the next: its bitmaps keep their memory.
class LivePositions {
 public:
  explicit LivePositions(const LinearEngine& engine)
      : engine_(engine), steps_(engine.steps()), minLength_(engine.plan().minLength) {}

  // The backward pass over `text`; false when no position can start a match.
  bool build(std::string_view text);

  // Every match whose start lies in `starts`, offsets relative to the text;
  // false when the receiver stopped the search.
  bool run(MatchReceiver& receiver, StartRange starts) const;

 private:
  struct Level {
    std::size_t target = 0;  // the position asked for
    // A variable step's run: its positions are the live ones in [lo, hi].
    std::size_t lo = 0, hi = 0;
    bool has = false;   // lo and hi hold a run
    bool done = false;  // no further position
    // What the descent found, for the way back up.
    bool sameRun = false;  // the run of `target` holds the answer `found`
    std::size_t runEnd = 0, found = 0;
  };

  std::size_t runEnd(std::size_t k, std::size_t p) const noexcept {
    GLEANER_WORK(1);
    return steps_[k].takesAll ? length_ : stops_[k].nextSet(p);
  }
  std::size_t runStart(std::size_t k, std::size_t p) const noexcept {
    GLEANER_WORK(1);
    if (steps_[k].takesAll) return 0;
    const std::size_t stop = stops_[k].previousSet(p);
    return stop == kNone ? 0 : stop + 1;
  }
  // The first live position of step k at or after p; every position of the
  // text is live after the last step.
  std::size_t nextLive(std::size_t k, std::size_t p) const noexcept {
    GLEANER_WORK(1);
    if (k == steps_.size()) return p <= length_ ? p : kNone;
    return live_[k].nextSet(p);
  }

  // The first position >= levels[N].target reachable from the start, or kNone.
  std::size_t pull(std::vector<Level>& levels, std::size_t start) const;
  // The last of the consecutive ends from `end` on that the current runs hold.
  std::size_t lastOfRun(const std::vector<Level>& levels, std::size_t end) const;

  const LinearEngine& engine_;
  const std::vector<LinearEngine::Step>& steps_;
  const std::uint8_t* text_ = nullptr;
  std::size_t length_ = 0;
  std::int64_t minLength_;
  std::vector<BitIndex> live_;   // live_[k]: before step k
  std::vector<BitIndex> stops_;  // stops_[k]: a variable step's failing bytes, and the end
  BitIndex scratch_;             // a fixed step's runs of passing bytes
};

// Hands matches on with their offsets moved from a window to the text.
class Shifted final : public MatchReceiver {
 public:
  Shifted(MatchReceiver& to, std::size_t by) : to_(to), by_(by) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    return to_.onMatches(offset + by_, first, last);
  }

 private:
  MatchReceiver& to_;
  std::size_t by_;
};

// The whole text, prepared once.
class WholeText final : public PreparedText {
 public:
  explicit WholeText(const LinearEngine& engine) : live_(engine) {}
  bool build(std::string_view text) { return live_.build(text); }
  void run(MatchReceiver& receiver, StartRange starts) const override { live_.run(receiver, starts); }

 private:
  LivePositions live_;
};

}  // namespace

class LinearEngine::WindowScanner {
 public:
  // Windows made of the occurrences at or after `from`.
  WindowScanner(const LinearEngine& engine, std::string_view text, std::size_t from)
      : engine_(engine),
        literal_(engine.literals_[static_cast<std::size_t>(engine.required_)]),
        bytes_(reinterpret_cast<const std::uint8_t*>(text.data())),
        length_(text.size()),
        next_(literal_.nextCandidate(bytes_, length_, from)),
        backward_(engine.steps_.size()),
        forward_(engine.steps_.size()) {}

  // The next window, made of occurrences before `until`; false when there
  // is none. Occurrences from `until` on stay for a later call.
  bool next(Window& window, std::size_t until = std::numeric_limits<std::size_t>::max()) {
    Window found;
    while (next_ < until && occurrence(found)) {
      if (!has_) {
        pending_ = found;
        has_ = true;
      } else if (found.begin < pending_.end) {
        pending_.end = found.end;
        pending_.startsEnd = found.startsEnd;
      } else {
        window = pending_;
        pending_ = found;
        return true;
      }
    }
    if (!has_) return false;
    window = pending_;
    has_ = false;
    return true;
  }

 private:
  // The run last found for each variable step: occurrences come in order,
  // so each run is scanned once however many occurrences share it.
  struct Run {
    std::size_t from = 1, to = 0;  // [from, to]: inside a run of passing bytes, or empty
  };

  std::size_t runStart(std::size_t k, std::size_t p) {
    Run& run = backward_[k];
    if (run.from <= p && p <= run.to) return run.from;
    const ScanSet& set = engine_.sets_[engine_.steps_[k].set];
    // Back from p, but never again over bytes already known to pass: the
    // bytes [run.from, run.to) do.
    const std::size_t floor = run.from <= run.to && run.to < p ? run.to : 0;
    std::size_t from = p;
    while (from > floor && set.member[bytes_[from - 1]]) --from;
    GLEANER_WORK(1 + p - from);
    if (from == floor && floor > 0) from = run.from;
    run = {from, p};
    return from;
  }
  std::size_t runEnd(std::size_t k, std::size_t p) {
    if (forward_[k].from <= p && p <= forward_[k].to) return forward_[k].to;
    const ScanSet& stops = engine_.sets_[engine_.steps_[k].stops];
    const std::size_t to = findFirstIn(stops, bytes_, p, length_);
    GLEANER_WORK(1 + (to - p) / 32);
    forward_[k] = {p, to};
    return to;
  }

  // The window of the next occurrence alone: the furthest a match through it
  // can reach either way, cut at the ends of the text; such a match starts
  // at the occurrence at the latest.
  bool occurrence(Window& window) {
    const std::vector<Step>& steps = engine_.steps_;
    while (next_ < length_) {
      const std::size_t q = next_;
      next_ = literal_.nextCandidate(bytes_, length_, q + 1);
      GLEANER_WORK(steps.size());
      std::size_t begin = q, end = q;
      for (std::size_t k = engine_.requiredStep_; k-- > 0;) {
        const Step& step = steps[k];
        if (step.kind != Kind::variable)
          begin -= std::min(begin, static_cast<std::size_t>(step.count));
        else
          begin = step.takesAll ? 0 : runStart(k, begin);
      }
      for (std::size_t k = engine_.requiredStep_; k < steps.size(); ++k) {
        const Step& step = steps[k];
        if (step.kind != Kind::variable)
          end += std::min(length_ - end, static_cast<std::size_t>(step.count));
        else
          end = step.takesAll ? length_ : runEnd(k, end);
      }
      if (end == begin) continue;
      window = {begin, end, q + 1};
      return true;
    }
    return false;
  }

  const LinearEngine& engine_;
  const Literal& literal_;
  const std::uint8_t* bytes_;
  std::size_t length_;
  std::size_t next_;  // the next candidate occurrence
  std::vector<Run> backward_, forward_;
  Window pending_{};
  bool has_ = false;
};

namespace {

// Searches the stretches around the occurrences of a literal that every
// match holds; no match lies outside them or across two of them. Each is
// found and searched while its bytes are at hand: small ones by the span
// engine, whose walk is then bounded by their size, larger ones through
// their own live positions.
class Windows final : public PreparedText {
 public:
  using Window = LinearEngine::Window;
  static constexpr std::size_t kSmall = 256;

  Windows(const LinearEngine& engine, const SpanEngine& span, std::string_view text)
      : engine_(engine), span_(span), text_(text) {}

  void run(MatchReceiver& receiver, StartRange starts) const override {
    // A match that starts at or after starts.begin holds only occurrences
    // from there on.
    LinearEngine::WindowScanner scanner(engine_, text_, starts.begin);
    std::unique_ptr<LivePositions> live;
    SpanEngine::Scratch scratch;
    for (Window at; scanner.next(at) && at.begin < starts.end;) {
      GLEANER_WORK(1);
      const std::size_t from = std::max(starts.begin, at.begin);
      const std::size_t to = std::min(starts.end, at.startsEnd);
      if (from >= to) continue;
      const std::string_view window = text_.substr(at.begin, at.end - at.begin);
      const StartRange within{from - at.begin, to - at.begin};
      Shifted shifted(receiver, at.begin);
      bool more = true;
      // Small windows, and any whose live positions would pass the memory
      // cap, go to the span engine.
      if (window.size() <= kSmall || engine_.memoryFor(window.size()) > LinearEngine::kMemoryCap) {
        more = span_.search(window, shifted, within, scratch);
      } else {
        if (!live) live = std::make_unique<LivePositions>(engine_);
        if (live->build(window)) more = live->run(shifted, within);
      }
      if (!more) return;
    }
  }

 private:
  const LinearEngine& engine_;
  const SpanEngine& span_;
  std::string_view text_;
};

bool LivePositions::build(std::string_view text) {
  text_ = reinterpret_cast<const std::uint8_t*>(text.data());
  length_ = text.size();
  const std::size_t n = steps_.size();
  const std::size_t positions = length_ + 1;
  live_.resize(n);
  stops_.resize(n);
  for (std::size_t k = n; k-- > 0;) {
    const LinearEngine::Step& step = steps_[k];
    BitIndex& here = live_[k];
    here.assign(positions);
    std::uint64_t* dst = here.words();
    const std::size_t words = here.wordCount();
    const std::uint64_t* next = k + 1 < n ? live_[k + 1].words() : nullptr;
    GLEANER_WORK(words);
    switch (step.kind) {
      case LinearEngine::Kind::fixed: {
        const auto count = static_cast<std::size_t>(step.count);
        if (count > length_) return false;
        shifted(dst, next, words, length_, count, false);
        const ScanSet& set = engine_.set(step.set);
        if (set.size == 256) break;
        // Doubling: run[c] marks the positions that start c passing bytes.
        scratch_.assign(positions);
        std::uint64_t* run = scratch_.words();
        membershipBits(set, text_, length_, run);
        std::fill(run + (length_ + 63) / 64, run + words, 0);
        std::size_t width = 1, covered = 0;
        for (std::size_t rest = count;;) {
          if (rest & 1) {
            shifted(dst, run, words, length_, covered, true);
            covered += width;
          }
          rest >>= 1;
          if (!rest) break;
          shifted(run, run, words, length_, width, true);
          width <<= 1;
          GLEANER_WORK(2 * words);
        }
        break;
      }
      case LinearEngine::Kind::literal: {
        const Literal& literal = engine_.literal(step.literal);
        literal.occurrences(text_, length_, dst);
        if (next) shifted(dst, next, words, length_, literal.size(), true);
        break;
      }
      case LinearEngine::Kind::variable: {
        std::uint64_t* stop = nullptr;
        std::uint64_t below = 0;
        const std::size_t endWord = length_ >> 6;
        if (!step.takesAll) {
          BitIndex& stops = stops_[k];
          stops.assign(positions);
          stop = stops.words();
          membershipBits(engine_.set(step.set), text_, length_, stop);
          // Passing bytes out, stops in; the end of the text is a stop, and
          // nothing lies beyond it.
          for (std::size_t w = 0; w < words; ++w) stop[w] = w <= endWord ? ~stop[w] : 0;
          below = (std::uint64_t{1} << (length_ & 63)) - 1;
          stop[endWord] = (stop[endWord] & below) | (below + 1);
          stops.summarize();
        }
        if (!next) {
          ones(dst, words, length_);  // the step may take nothing
          break;
        }
        live_[k + 1].summarize();
        if (step.takesAll) {
          // Every position up to the last live one of the next step.
          const std::size_t last = live_[k + 1].previousSet(positions);
          if (last == kNone) return false;
          ones(dst, words, last);
          break;
        }
        std::uint64_t carry = 0;
        for (std::size_t w = endWord + 1; w-- > 0;) {
          const std::uint64_t passes = ~stop[w] & (w < endWord ? ~std::uint64_t{0} : below);
          const std::uint64_t bits = fillDown(next[w] | (passes & (carry << 63)), passes);
          dst[w] = bits;
          carry = bits & 1;
        }
        break;
      }
    }
    if (!here.any()) return false;
  }
  return true;
}

std::size_t LivePositions::pull(std::vector<Level>& levels, std::size_t start) const {
  const std::size_t n = steps_.size();
  std::size_t k = n;
  std::size_t answer = kNone;
  // Down: each step asks the one before it, until one can answer.
  for (;;) {
    GLEANER_WORK(1);
    if (k == 0) {
      answer = levels[0].target <= start ? start : kNone;
      break;
    }
    const LinearEngine::Step& step = steps_[k - 1];
    Level& level = levels[k];
    const std::size_t t = level.target;
    if (step.kind != LinearEngine::Kind::variable) {
      const auto count = static_cast<std::size_t>(step.count);
      levels[k - 1].target = t >= count ? t - count : 0;
      --k;
      continue;
    }
    if (level.done || t > length_) {
      level.done = true;
      answer = kNone;
      break;
    }
    if (level.has && t <= level.hi) {
      const std::size_t y = nextLive(k, std::max(t, level.lo));
      if (y <= level.hi) {
        answer = y;
        break;
      }
    }
    // The positions before `floor` have had their runs.
    const std::size_t floor = level.has ? level.hi + 1 : 0;
    const std::size_t end = runEnd(k - 1, t);
    const std::size_t y = nextLive(k, t);
    level.sameRun = y <= end;
    if (level.sameRun) {
      // Any earlier position in the run of t spreads over [t, end].
      level.runEnd = end;
      level.found = y;
      levels[k - 1].target = std::max(runStart(k - 1, t), floor);
    } else {
      levels[k - 1].target = std::max(end + 1, floor);
    }
    --k;
  }
  // Up: each step turns the answer of the one before it into its own.
  while (k < n) {
    ++k;
    GLEANER_WORK(1);
    const LinearEngine::Step& step = steps_[k - 1];
    if (step.kind != LinearEngine::Kind::variable) {
      if (answer != kNone) answer += static_cast<std::size_t>(step.count);
      continue;
    }
    Level& level = levels[k];
    if (answer == kNone) {
      level.done = true;
      continue;
    }
    if (level.sameRun && answer <= level.target) {
      level.lo = level.target;
      level.hi = level.runEnd;
      answer = level.found;
    } else {
      level.lo = answer;
      level.hi = runEnd(k - 1, answer);
      answer = nextLive(k, answer);  // live, so within its run
    }
    level.has = true;
  }
  return answer;
}

std::size_t LivePositions::lastOfRun(const std::vector<Level>& levels, std::size_t end) const {
  std::size_t k = steps_.size();
  std::size_t at = end;
  while (k > 0 && steps_[k - 1].kind != LinearEngine::Kind::variable) {
    at -= static_cast<std::size_t>(steps_[k - 1].count);
    --k;
  }
  if (k == 0) return end;
  const Level& level = levels[k];
  std::size_t last = level.hi;
  if (k < steps_.size()) last = std::min(last, live_[k].nextClear(at) - 1);
  GLEANER_WORK(1 + (last - at) / 64);
  return end + (last - at);
}

bool LivePositions::run(MatchReceiver& receiver, StartRange starts) const {
  const auto least = static_cast<std::size_t>(std::max<std::int64_t>(minLength_, 1));
  if (length_ < least) return true;
  const std::size_t end = std::min(starts.end, length_ - least + 1);
  std::vector<Level> levels(steps_.size() + 1);
  // The variable step nearest the end, when only fixed steps and literals
  // follow it: its run's live positions, shifted by them, are the ends.
  std::size_t near = steps_.size();
  std::size_t shift = 0;
  while (near > 0 && steps_[near - 1].kind != LinearEngine::Kind::variable)
    shift += static_cast<std::size_t>(steps_[--near].count);
  const BitIndex* nearLive = near > 0 && near < steps_.size() ? &live_[near] : nullptr;
  const std::uint64_t* first = live_[0].words();
  for (std::size_t w = starts.begin / 64; w * 64 < end; ++w) {
    std::uint64_t bits = first[w];
    if (w == starts.begin / 64) bits &= ~std::uint64_t{0} << (starts.begin % 64);
    GLEANER_WORK(1);
    while (bits) {
      const std::size_t start = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      bits &= bits - 1;
      if (start >= end) return true;
      GLEANER_WORK(levels.size());
      for (Level& level : levels) level = Level{};
      for (std::size_t from = start + 1; from <= length_;) {
        levels.back().target = from;
        const std::size_t found = pull(levels, start);
        if (found == kNone) break;
        std::size_t last = lastOfRun(levels, found);
        if (!receiver.onMatches(start, found - start, last - start)) return false;
        if (nearLive) {
          // The rest of that run's live positions, without pulling.
          const std::size_t hi = levels[near].hi;
          const bool more = nearLive->forEachRun(last - shift + 1, hi, [&](std::size_t q, std::size_t r) {
            GLEANER_WORK(1 + (r - q) / 64);
            return receiver.onMatches(start, q + shift - start, r + shift - start);
          });
          if (!more) return false;
          last = hi + shift;
        }
        from = last + 1;
      }
    }
  }
  return true;
}

}  // namespace

LinearEngine::LinearEngine(std::shared_ptr<const SearchPlan> plan)
    : Engine(plan), fallback_(plan) {
  const std::vector<PlanStep>& planned = plan_->steps;
  std::vector<TCharSet> keys;
  double rarest = 0;
  const auto consider = [&](std::uint32_t literal) {
    const double c = literals_[literal].commonness();
    if (required_ < 0 || c < rarest) {
      required_ = static_cast<int>(literal);
      requiredStep_ = steps_.size() - 1;
      rarest = c;
    }
  };
  const auto joins = [](const PlanStep& s) { return s.count > 0 && s.literal >= 0 && s.count <= kLiteralPiece; };
  for (std::size_t i = 0; i < planned.size();) {
    const PlanStep& first = planned[i];
    std::size_t j = i;
    while (j < planned.size() && joins(planned[j])) ++j;
    if (j - i >= 2) {
      std::string needle;
      std::vector<TCharSet> accepted;
      for (std::size_t x = i; x < j; ++x)
        for (std::int64_t c = 0; c < planned[x].count; ++c) {
          needle += static_cast<char>(planned[x].literal);
          accepted.push_back(planned[x].accepted);
        }
      literals_.emplace_back(std::move(needle), accepted, plan_->fold);
      const auto index = static_cast<std::uint32_t>(literals_.size() - 1);
      steps_.push_back({Kind::literal, static_cast<std::int64_t>(literals_[index].size()),
                        planned[j - 1].minAfter, 0, 0, index, false});
      consider(index);
      i = j;
      continue;
    }
    const std::uint32_t set = internSet(sets_, keys, first.accepted);
    if (first.count == 0) {
      const std::uint32_t stops = internSet(sets_, keys, first.accepted.complement());
      steps_.push_back({Kind::variable, 0, first.minAfter, set, stops, 0, first.accepted == TCharSet::full()});
    } else {
      steps_.push_back({Kind::fixed, first.count, first.minAfter, set, 0, 0, false});
      if (!(first.accepted == TCharSet::full())) {
        const auto width = static_cast<std::size_t>(std::min<std::int64_t>(first.count, kLiteralPiece));
        literals_.emplace_back(std::string(width, '\0'), std::vector<TCharSet>(width, first.accepted),
                               plan_->fold);
        consider(static_cast<std::uint32_t>(literals_.size() - 1));
      }
    }
    ++i;
  }
}

std::size_t LinearEngine::memoryFor(std::size_t length) const noexcept {
  const std::size_t words = (length + 1) / 64 + 2;
  const std::size_t index = BitIndex::summaryWords(length + 1);
  std::size_t total = 0;
  bool scratch = false;
  for (std::size_t k = 0; k < steps_.size(); ++k) {
    total += words;
    if (steps_[k].kind == Kind::variable && k + 1 < steps_.size()) total += index;
    if (steps_[k].kind == Kind::variable && !steps_[k].takesAll) total += words + index;
    if (steps_[k].kind == Kind::fixed) scratch = true;
  }
  if (scratch) total += words;
  return total * sizeof(std::uint64_t);
}

bool LinearEngine::windowsPay(std::string_view text) const {
  // Estimated costs: about a quarter of a nanosecond a byte and step for
  // the live positions of the whole text, against some 60 ns a window and
  // 1 ns a byte of windows. Judged on three samples of a sixteenth of the
  // text each (at least 4 KiB, at most 256 KiB), so that the judgement
  // costs a small part of the search.
  constexpr std::size_t kWindowCost = 60;
  const std::size_t length = text.size();
  const std::size_t sample = std::clamp<std::size_t>(length / 16, 4 << 10, 256 << 10);
  std::size_t sampled = 0, cost = 0;
  for (std::size_t begin : {std::size_t{0}, length / 2, length > sample ? length - sample : 0}) {
    if (begin < sampled) continue;  // a short text is one sample
    const std::size_t end = std::min(length, begin + sample);
    WindowScanner scanner(*this, text, begin);
    for (Window window; scanner.next(window, end);) cost += kWindowCost + window.end - window.begin;
    sampled += end - begin;
    if (cost > steps_.size() * (sampled / 4)) return false;
  }
  return true;
}

std::unique_ptr<const PreparedText> LinearEngine::prepare(std::string_view text) const {
  const SearchPlan& plan = *plan_;
  if (plan.neverMatches || steps_.empty() || plan.minLength > static_cast<std::int64_t>(text.size()))
    return std::make_unique<EmptyText>();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // A literal that every match holds and that the text lacks: nothing to do.
  if (required_ >= 0 && !literals_[static_cast<std::size_t>(required_)].mayOccur(bytes, text.size()))
    return std::make_unique<EmptyText>();
  // Matches of a few bytes at most: the span engine's walk from a start
  // never passes them, so it is linear here, and quicker than live positions.
  if (plan.maxLength >= 0 && plan.maxLength <= kShortMatch) return fallback_.prepare(text);
  if (required_ >= 0 && windowsPay(text)) return std::make_unique<Windows>(*this, fallback_, text);
  if (memoryFor(text.size()) > kMemoryCap) return fallback_.prepare(text);
  auto whole = std::make_unique<WholeText>(*this);
  if (!whole->build(text)) return std::make_unique<EmptyText>();
  return whole;
}

}  // namespace gleaner::detail
