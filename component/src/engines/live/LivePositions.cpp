// Live positions: bit p of live[k] is set when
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
// handed to the receiver as one run of lengths. Where one variable step has
// only fixed steps and literals before it, a start has one run of it, and
// its ends are read off that run's live positions directly.
#include "engines/live/LivePositions.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <type_traits>

#include "scan/CharacterBits.h"
#include "scan/WorkCounter.h"

namespace gleaner::detail {
namespace {

constexpr std::size_t kNone = BitIndex::kNone;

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

// Word w of src moved down by n positions (bit i of it is bit i + n), 0 < n < 64.
inline std::uint64_t down(const std::uint64_t* src, std::size_t words, std::size_t w, unsigned n) {
  return (src[w] >> n) | (w + 1 < words ? src[w + 1] << (64 - n) : 0);
}

// Word w of src moved up by n positions, 0 < n < 64.
inline std::uint64_t up(const std::uint64_t* src, std::size_t w, unsigned n) {
  return (src[w] << n) | (w > 0 ? src[w - 1] >> (64 - n) : 0);
}

}  // namespace

std::size_t LivePositions::charactersBefore(std::size_t p, std::size_t count) const noexcept {
  if (p > length_) return p;
  std::size_t q = starts_.nextSet(p);
  for (std::size_t i = 0; i < count && q > 0; ++i) q = starts_.previousSet(q);
  GLEANER_WORK(1 + count);
  return q;
}

std::size_t LivePositions::charactersAfter(std::size_t p, std::size_t count) const noexcept {
  for (std::size_t i = 0; i < count && p != kNone; ++i) p = starts_.nextSetNear(p + 1);
  GLEANER_WORK(1 + count);
  return p;
}

bool LivePositions::build(std::string_view text, WorkWatch* watch, const TaskRunner* tasks) {
  text_ = reinterpret_cast<const std::uint8_t*>(text.data());
  length_ = text.size();
  const std::size_t n = steps_.size();
  const std::size_t positions = length_ + 1;
  live_.resize(n);
  stops_.resize(n);
  // A checkpoint for every MiB of positions written, a word being 64 of them.
  std::size_t sinceCheck = 0;
  const auto wrote = [&](std::size_t words) {
    sinceCheck += words;
    if (watch && sinceCheck >= (std::size_t{1} << 14)) {
      sinceCheck = 0;
      watch->checkpoint();
    }
  };
  // Runs job(j) for j < count, on the tasks' threads where there are
  // several; each job is a MiB of the text, and checks the watch first.
  const bool spread = tasks && tasks->threads() > 1;
  const auto slices = [&](std::size_t count, const std::function<void(std::size_t)>& job) {
    const auto watched = [&](std::size_t j) {
      if (watch) watch->checkpoint();
      job(j);
    };
    if (spread && count > 1)
      tasks->run(count, watched);
    else
      for (std::size_t j = 0; j < count; ++j) watched(j);
  };
  // The bytes in `set`, a MiB at a time.
  const auto membership = [&](const ScanSet& set, std::uint64_t* out) {
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    slices((length_ + kSlice - 1) / kSlice, [&](std::size_t j) {
      const std::size_t from = j * kSlice;
      membershipBits(set, text_ + from, std::min(kSlice, length_ - from), out + from / 64);
    });
  };
  // Character bits a MiB of positions at a time: make(from, to).
  const auto characterSlices = [&](const auto& make) {
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    slices(length_ / kSlice + 1, [&](std::size_t j) { make(j * kSlice, std::min(length_, (j + 1) * kSlice)); });
  };
  if (characters_) {
    // Where characters begin, and those beyond ASCII by their length, for
    // every character step to take from.
    starts_.assign(positions);
    const std::size_t words = starts_.wordCount();
    wide_.assign(4 * words, 0);
    std::uint64_t* wide = wide_.data();
    characterSlices([&](std::size_t from, std::size_t to) {
      characterLayout(text_, length_, {wide, wide + words, wide + 2 * words, wide + 3 * words}, starts_.words(), from, to);
    });
    starts_.words()[length_ / 64] |= std::uint64_t{1} << (length_ % 64);
    starts_.summarize();
  }
  // A character step's characters by their length, into taken_.
  const auto takeCharacters = [&](const ProgramStep& step) {
    const std::size_t words = starts_.wordCount();
    taken_.assign(4 * words, 0);
    const std::uint64_t* wide = wide_.data();
    std::uint64_t* taken = taken_.data();
    characterSlices([&](std::size_t from, std::size_t to) {
      charactersTaken(text_, length_, engine_.codes(step.codes), {wide, wide + words, wide + 2 * words, wide + 3 * words},
                      {taken, taken + words, taken + 2 * words, taken + 3 * words}, from, to);
    });
  };
  for (std::size_t k = n; k-- > 0;) {
    const ProgramStep& step = steps_[k];
    // A fixed step or literal works in the bitmap of the next step when
    // nothing reads that one after the pass.
    const bool inPlace = step.kind != StepKind::variable && k + 1 < n && !engine_.keepsLive(k + 1);
    if (inPlace) {
      std::swap(live_[k], live_[k + 1]);
      live_[k + 1] = BitIndex();
    } else {
      live_[k].assign(positions);
    }
    BitIndex& here = live_[k];
    std::uint64_t* dst = here.words();
    const std::size_t words = here.wordCount();
    const std::uint64_t* next = inPlace      ? dst
                                : k + 1 < n  ? live_[k + 1].words()
                                : characters_ ? starts_.words()
                                              : nullptr;
    GLEANER_WORK(words);
    wrote(words);
    switch (step.kind) {
      case StepKind::fixed: {
        const auto count = static_cast<std::size_t>(step.count);
        if (count > length_) return false;
        if (step.characters) {
          // Each character: a position is live where a character of the
          // step begins there and the one after it is live, 1 to 4 bytes on
          // (in place, word by word upwards: a word reads only those above).
          takeCharacters(step);
          const std::uint64_t* by[4] = {taken_.data(), taken_.data() + words, taken_.data() + 2 * words,
                                        taken_.data() + 3 * words};
          const std::uint64_t* from = next;
          for (std::size_t c = 0; c < count; ++c) {
            for (std::size_t w = 0; w < words; ++w)
              dst[w] = (by[0][w] & down(from, words, w, 1)) | (by[1][w] & down(from, words, w, 2)) |
                       (by[2][w] & down(from, words, w, 3)) | (by[3][w] & down(from, words, w, 4));
            from = dst;
            GLEANER_WORK(4 * words);
            wrote(words);
          }
          break;
        }
        shifted(dst, next, words, length_, count, false);
        const ScanSet& set = engine_.set(step.set);
        if (set.size == 256) break;
        // Doubling: run[c] marks the positions that start c passing bytes.
        scratch_.assign(positions);
        std::uint64_t* run = scratch_.words();
        membership(set, run);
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
          wrote(2 * words);
        }
        break;
      }
      case StepKind::literal: {
        const Literal& literal = engine_.literal(step.literal);
        if (next) shifted(dst, next, words, length_, literal.size(), false);
        // The occurrences a slice of positions at a time, each slice with
        // the bytes that a literal starting in it reads.
        const std::size_t m = literal.size();
        const std::size_t slice = ((std::size_t{1} << 20) + m + 63) / 64 * 64;
        const std::size_t room = (slice + m + 64) / 64 + 1;
        slice_.resize(room);
        slices((words * 64 + slice - 1) / slice, [&](std::size_t j) {
          const std::size_t from = j * slice;
          std::uint64_t* out = dst + from / 64;
          const std::size_t count = std::min(slice / 64, words - from / 64);
          if (from + m > length_) {
            std::fill(out, out + count, 0);
            return;
          }
          std::vector<std::uint64_t> own;
          if (spread) own.resize(room);
          std::uint64_t* found = spread ? own.data() : slice_.data();
          const std::size_t bytes = std::min(length_ - from, slice + m - 1);
          literal.occurrences(text_ + from, bytes, found);
          const std::size_t filled = (bytes + 64) / 64;
          for (std::size_t w = 0; w < count; ++w) {
            const std::uint64_t bits = w < filled ? found[w] : 0;
            out[w] = next ? out[w] & bits : bits;
          }
        });
        break;
      }
      case StepKind::variable: {
        std::uint64_t* stop = nullptr;
        std::uint64_t below = 0;
        const std::size_t endWord = length_ >> 6;
        if (!step.takesAll) {
          BitIndex& stops = stops_[k];
          stops.assign(positions);
          stop = stops.words();
          if (step.characters) {
            // Every byte of a character the step takes passes.
            takeCharacters(step);
            const std::uint64_t* by = taken_.data();
            for (std::size_t w = 0; w < words; ++w) {
              std::uint64_t bits = by[w];
              for (unsigned len = 2; len <= 4; ++len) {
                const std::uint64_t* of = by + (len - 1) * words;
                bits |= of[w];
                for (unsigned j = 1; j < len; ++j) bits |= up(of, w, j);
              }
              stop[w] = bits;
            }
            GLEANER_WORK(4 * words);
          } else {
            membership(engine_.set(step.set), stop);
          }
          // Passing bytes out, stops in; the end of the text is a stop, and
          // nothing lies beyond it.
          for (std::size_t w = 0; w < words; ++w) stop[w] = w <= endWord ? ~stop[w] : 0;
          below = (std::uint64_t{1} << (length_ & 63)) - 1;
          stop[endWord] = (stop[endWord] & below) | (below + 1);
          stops.summarize();
          wrote(words);
        }
        if (!next) {
          ones(dst, words, length_);  // the step may take nothing
          break;
        }
        if (k + 1 < n) live_[k + 1].summarize();
        const BitIndex& after = k + 1 < n ? live_[k + 1] : starts_;
        if (step.takesAll) {
          // Every position up to the last live one of the next step.
          const std::size_t last = after.previousSet(positions);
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
    if (characters_) {
      // Only where characters begin: no match begins, ends or passes inside one.
      const std::uint64_t* begins = starts_.words();
      for (std::size_t w = 0; w < words; ++w) dst[w] &= begins[w];
    }
    if (k + 1 < n && !engine_.keepsLive(k + 1)) live_[k + 1] = BitIndex();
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
    const ProgramStep& step = steps_[k - 1];
    Level& level = levels[k];
    const std::size_t t = level.target;
    if (step.kind != StepKind::variable) {
      const auto count = static_cast<std::size_t>(step.count);
      levels[k - 1].target = step.characters ? charactersBefore(t, count) : t >= count ? t - count : 0;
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
    const ProgramStep& step = steps_[k - 1];
    if (step.kind != StepKind::variable) {
      if (answer != kNone)
        answer = step.characters ? charactersAfter(answer, static_cast<std::size_t>(step.count))
                                 : answer + static_cast<std::size_t>(step.count);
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
  while (k > 0 && steps_[k - 1].kind != StepKind::variable) {
    // Characters of several lengths: the ends after them do not follow one another alike.
    if (steps_[k - 1].characters) return end;
    at -= static_cast<std::size_t>(steps_[k - 1].count);
    --k;
  }
  if (k == 0) return end;
  const Level& level = levels[k];
  std::size_t last = level.hi;
  // Never past the run: the live bits of a fixed step may go on to the end
  // of the text.
  if (k < steps_.size())
    last = live_[k].nextClear(at, last + 1) - 1;
  else if (characters_)
    last = starts_.nextClear(at, last + 1) - 1;
  GLEANER_WORK(1);
  return end + (last - at);
}

namespace {

// Runs of live positions longer than this are handed on a stretch of words
// at a time (a receiver writes many isolated ends, as of `<*>`, in one tight
// loop); shorter ones, which hold a few ends (a tag's), run by run.
constexpr std::size_t kStretchedRun = 256;

// The matches of `start` that end `shift` past each live position of `near`
// within [from, to].
bool endsOfRun(MatchReceiver& receiver, const BitIndex& near, std::size_t start, std::size_t shift,
               std::size_t from, std::size_t to) {
  if (to < from + kStretchedRun)
    return near.forEachRun(from, to, [&](std::size_t q, std::size_t r) {
      GLEANER_WORK(1 + (r - q) / 64);
      return receiver.onMatches(start, q + shift - start, r + shift - start);
    });
  return near.forEachStretch(from, to, [&](std::size_t q, std::size_t r) {
    GLEANER_WORK(1 + (r - q) / 64);
    return receiver.onLengthBits(start, q + shift - start, near.words(), q, r);
  });
}

}  // namespace

std::size_t LivePositions::afterFixed(std::size_t p, std::size_t from, std::size_t to) const noexcept {
  for (std::size_t k = from; k < to; ++k) {
    const auto count = static_cast<std::size_t>(steps_[k].count);
    p = steps_[k].characters ? charactersAfter(p, count) : p + count;
  }
  return p;
}

bool LivePositions::endsThroughCharacters(MatchReceiver& receiver, std::size_t near, std::size_t start,
                                          std::size_t from, std::size_t to) const {
  // Ends one byte apart (of ASCII characters) go out as one batch.
  std::size_t first = kNone, last = kNone;
  const auto put = [&](std::size_t a, std::size_t b) {
    if (last != kNone && a == last + 1) {
      last = b;
      return true;
    }
    if (first != kNone && !receiver.onMatches(start, first - start, last - start)) return false;
    first = a;
    last = b;
    return true;
  };
  // One character after the run: live positions one byte apart begin
  // characters of one byte but the last, so a run's ends are the positions
  // after it up to its last, and the end of the last's character.
  const bool oneCharacter = near + 1 == steps_.size() && steps_[near].count == 1;
  const bool all = live_[near].forEachRun(from, to, [&](std::size_t q, std::size_t r) {
    if (oneCharacter) return (q == r || put(q + 1, r)) && put(charactersAfter(r, 1), charactersAfter(r, 1));
    for (; q <= r; ++q) {
      const std::size_t e = afterFixed(q, near, steps_.size());
      if (!put(e, e)) return false;
    }
    return true;
  });
  if (!all) return false;
  return first == kNone || receiver.onMatches(start, first - start, last - start);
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
  while (near > 0 && steps_[near - 1].kind != StepKind::variable)
    shift += static_cast<std::size_t>(steps_[--near].count);
  // Fixed character steps after it take bytes of several lengths: no shift.
  const bool shifts = bytesOnlyFrom(near);
  const BitIndex* nearLive = !shifts || near == 0 ? nullptr
                             : near < steps_.size() ? &live_[near]
                                                    : liveAfterAll();
  // One variable step with fixed steps and literals alone before it: a
  // start's only run is the one from start + prefix, and its ends are read
  // off that run without pulling.
  bool oneRun = near > 0;
  std::size_t prefix = 0;
  bool prefixOfCharacters = false;  // then the run begins where the steps before it reach
  for (std::size_t k = 0; oneRun && k + 1 < near; ++k) {
    oneRun = steps_[k].kind != StepKind::variable;
    prefixOfCharacters = prefixOfCharacters || steps_[k].characters;
    prefix += static_cast<std::size_t>(steps_[k].count);
  }
  // A run found through character steps, or whose ends are where
  // characters begin.
  const bool characterRun = characters_ && (prefixOfCharacters || !shifts || nearLive == liveAfterAll());
  const std::uint64_t* first = live_[0].words();
  // The loop over the starts, made twice: a plan of bytes keeps its own.
  const auto overStarts = [&](auto throughCharacters) {
    for (std::size_t w = starts.begin / 64; w * 64 < end; ++w) {
      std::uint64_t bits = first[w];
      if (w == starts.begin / 64) bits &= ~std::uint64_t{0} << (starts.begin % 64);
      GLEANER_WORK(1);
      while (bits) {
        const std::size_t start = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        if (start >= end) return true;
        if (oneRun) {
          // Every position of the run, from + shift past the start, ends a
          // match where the steps after it can complete (all of them where
          // there are none).
          if constexpr (decltype(throughCharacters)::value) {
            const std::size_t from = prefixOfCharacters ? afterFixed(start, 0, near - 1) : start + prefix;
            const std::size_t to = runEnd(near - 1, from);
            if (!shifts) {
              if (!endsThroughCharacters(receiver, near, start, from, to)) return false;
              continue;
            }
            // No end at the start itself, where nothing follows the run.
            if (!endsOfRun(receiver, *nearLive, start, shift, shift > 0 ? from : std::max(from, start + 1), to))
              return false;
            continue;
          }
          const std::size_t from = start + prefix;
          const std::size_t to = runEnd(near - 1, from);
          if (!nearLive) {
            const std::size_t lo = std::max(from, start + 1);
            if (lo <= to && !receiver.onMatches(start, lo - start, to - start)) return false;
            continue;
          }
          if (!endsOfRun(receiver, *nearLive, start, shift, from, to)) return false;
          continue;
        }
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
            if (!endsOfRun(receiver, *nearLive, start, shift, last - shift + 1, hi)) return false;
            last = hi + shift;
          }
          from = last + 1;
        }
      }
    }
    return true;
  };
  return characterRun ? overStarts(std::true_type{}) : overStarts(std::false_type{});
}

}  // namespace gleaner::detail
