// The engine seam: an engine runs a search plan over a text and hands every
// distinct match to a receiver, by start, then length. Several engines run
// the same plan side by side; the tests compare them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>

#include "plan/SearchPlan.h"

namespace gleaner::detail {

// Looked at by long work now and then: at least once per MiB of text that an
// engine reads or writes, in every phase, so that a stop or a progress report
// never waits for the end of a search that finds nothing. May throw (a stop);
// the exception ends the work and passes out. May be called from any thread
// the work runs on.
class WorkWatch {
 public:
  virtual void checkpoint() = 0;

 protected:
  ~WorkWatch() = default;
};

// Calls put(base + i) for each bit i set in bits[0, words) (64 a word, low
// bit first), in order, while it returns true; false where it returned false.
template <class Put>
bool forEachSetBit(std::size_t base, const std::uint64_t* bits, std::size_t words, Put&& put) {
  for (std::size_t w = 0; w < words; ++w)
    for (std::uint64_t b = bits[w]; b != 0; b &= b - 1)
      if (!put(base + w * 64 + static_cast<std::size_t>(std::countr_zero(b)))) return false;
  return true;
}

// Calls visit(first, last) for each run of consecutive positions set in
// `bits` within [from, to] (position p is bit p % 64 of bits[p / 64], from
// its lowest), in order, while it returns true; false where it returned false.
template <class Visit>
bool forEachBitRun(const std::uint64_t* bits, std::size_t from, std::size_t to, Visit&& visit) {
  const std::size_t lastWord = to >> 6;
  const std::uint64_t lastMask = (to & 63) == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << (to & 63)) - 1;
  std::size_t runFirst = 0;
  bool open = false;
  for (std::size_t w = from >> 6; w <= lastWord; ++w) {
    std::uint64_t word = bits[w];
    if (w == from >> 6) word &= ~std::uint64_t{0} << (from & 63);
    if (w == lastWord) word &= lastMask;
    // Bit i of `edges` is set where bit i differs from the bit below it.
    const std::uint64_t below = (word << 1) | (open ? 1 : 0);
    for (std::uint64_t edges = word ^ below; edges != 0; edges &= edges - 1) {
      const std::size_t p = (w << 6) + static_cast<std::size_t>(std::countr_zero(edges));
      if (!open) {
        runFirst = p;
      } else if (!visit(runFirst, p - 1)) {
        return false;
      }
      open = !open;
    }
    open = (word >> 63) != 0;
  }
  return !open || visit(runFirst, to);
}

// Calls put(length) for each length onLengthBits hands on, in order, while it
// returns true; false where it returned false. One tight loop over the words.
template <class Put>
bool forEachLength(std::size_t firstLength, const std::uint64_t* bits, std::size_t from, std::size_t last,
                   Put&& put) {
  const std::size_t lastWord = last >> 6;
  const std::uint64_t lastMask = (last & 63) == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << (last & 63)) - 1;
  for (std::size_t w = from >> 6; w <= lastWord; ++w) {
    std::uint64_t word = bits[w];
    if (w == from >> 6) word &= ~std::uint64_t{0} << (from & 63);
    if (w == lastWord) word &= lastMask;
    // The length of bit 0 of this word, modulo 2^64 where that bit lies before `from`.
    const std::size_t base = firstLength + (w << 6) - from;
    for (; word != 0; word &= word - 1)
      if (!put(base + static_cast<std::size_t>(std::countr_zero(word)))) return false;
  }
  return true;
}

// Receives the matches of one run in ascending order of start, then length.
// Its checkpoint is the run's work watch.
class MatchReceiver : public WorkWatch {
 public:
  // The matches at 0-based `offset` with every length from `firstLength` to
  // `lastLength` (both included, first >= 1), in that order. Returns false to
  // stop the run. May throw; the exception ends the run and passes out.
  virtual bool onMatches(std::size_t offset, std::size_t firstLength, std::size_t lastLength) = 0;
  // The matches of one `length` at each start base + i whose bit i is set in
  // bits[0, words), bit i of a word counted from its lowest; the same as
  // onMatches for each of them in order. Receivers that take many matches of
  // a fixed-length pattern take them at a word's cost here.
  virtual bool onStartBits(std::size_t base, const std::uint64_t* bits, std::size_t words, std::size_t length) {
    return forEachSetBit(base, bits, words, [&](std::size_t start) { return onMatches(start, length, length); });
  }
  // The matches at `offset` of length firstLength + (p - from) for each
  // position p within [from, to] set in `bits` (as forEachBitRun reads them);
  // the same as onMatches for each run of them in order. Receivers that take
  // many lengths of one start take them at a word's cost here.
  virtual bool onLengthBits(std::size_t offset, std::size_t firstLength, const std::uint64_t* bits,
                            std::size_t from, std::size_t to) {
    return forEachBitRun(bits, from, to, [&](std::size_t first, std::size_t last) {
      return onMatches(offset, firstLength + (first - from), firstLength + (last - from));
    });
  }
  void checkpoint() override {}

 protected:
  ~MatchReceiver() = default;
};

// Runs independent jobs, on several threads where it has them.
class TaskRunner {
 public:
  // The threads run() spreads its jobs over; 1 runs them in order on the caller.
  virtual unsigned threads() const noexcept = 0;
  // Runs job(k) for every k below `count` and returns when all are done. The
  // first exception stops the taking of further jobs and passes out.
  virtual void run(std::size_t count, const std::function<void(std::size_t)>& job) const = 0;

 protected:
  ~TaskRunner() = default;
};

// What the preparation of a text may use and must watch: null members mean
// one thread and nothing to watch. Both must outlive the prepared text,
// which may finish a part of its preparation during a run.
struct PrepareContext {
  WorkWatch* watch = nullptr;
  const TaskRunner* tasks = nullptr;
  // The runs hand their matches on as they come, to a caller that may stop
  // at any of them: the first should go out before the whole text is prepared.
  bool early = false;
};

// The starts a run reports: offsets in [begin, end).
struct StartRange {
  std::size_t begin = 0;
  std::size_t end = std::numeric_limits<std::size_t>::max();
};

// One text prepared for one plan; any number of threads may run it at once,
// each over its own range of starts.
class PreparedText {
 public:
  virtual ~PreparedText() = default;
  virtual void run(MatchReceiver& receiver, StartRange starts = {}) const = 0;
  // Known at preparation to hold no match.
  virtual bool findsNothing() const noexcept { return false; }
};

// A text known at preparation to hold no match.
class NoMatches final : public PreparedText {
 public:
  void run(MatchReceiver&, StartRange) const override {}
  bool findsNothing() const noexcept override { return true; }
};

class Engine {
 public:
  virtual ~Engine() = default;

  // Prepares `text` (which must outlive the result) for runs over ranges of
  // starts. Throws std::bad_alloc when its working memory is not available,
  // and whatever the context's watch throws.
  virtual std::unique_ptr<const PreparedText> prepare(std::string_view text,
                                                      const PrepareContext& context = {}) const = 0;

  // Every match in `text` whose start lies in `starts`.
  void run(std::string_view text, MatchReceiver& receiver, StartRange starts = {}) const {
    prepare(text)->run(receiver, starts);
  }

  const SearchPlan& plan() const noexcept { return *plan_; }

  // Whether a run costs about one vector scan of its starts beside writing
  // its matches, however many they are: a list search then runs twice
  // rather than keep many matches, in fresh memory, while it counts.
  virtual bool runsAsAScan() const noexcept { return false; }

 protected:
  explicit Engine(std::shared_ptr<const SearchPlan> plan) : plan_(std::move(plan)) {}
  std::shared_ptr<const SearchPlan> plan_;
};

}  // namespace gleaner::detail
