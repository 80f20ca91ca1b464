// Live positions: for each step of a pattern, the positions of a text from
// which the rest of the pattern can still complete, and the enumeration of
// each start's matches through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "scan/BitIndex.h"
#include "engines/Engine.h"
#include "scan/WorkCounter.h"
#include "plan/Program.h"

namespace gleaner::detail {

// The live positions of one text (or one window of a text), reusable for
// the next: its bitmaps keep their memory.
class LivePositions {
 public:
  explicit LivePositions(const Program& program)
      : engine_(program),
        steps_(program.steps()),
        minLength_(program.minLength()),
        characters_(program.characterSteps()) {}

  // The backward pass over `text`; false when no position can start a match.
  // Calls watch->checkpoint() for every MiB of text it reads or positions it
  // writes; reads the text for each step in slices on the threads of
  // `tasks`. Only the live positions that the enumeration reads stay
  // (Program::keepsLive).
  bool build(std::string_view text, WorkWatch* watch = nullptr, const TaskRunner* tasks = nullptr);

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
    return stop == BitIndex::kNone ? 0 : stop + 1;
  }
  // The first live position of step k at or after p; every position of the
  // text is live after the last step.
  std::size_t nextLive(std::size_t k, std::size_t p) const noexcept {
    GLEANER_WORK(1);
    if (k == steps_.size()) return characters_ ? starts_.nextSet(p) : p <= length_ ? p : BitIndex::kNone;
    return live_[k].nextSet(p);
  }
  // The positions live after the last step: every one, or where characters begin.
  const BitIndex* liveAfterAll() const noexcept { return characters_ ? &starts_ : nullptr; }
  // Whether steps [from, N) take bytes only (a fixed number each, where
  // they are fixed).
  bool bytesOnlyFrom(std::size_t from) const noexcept {
    for (std::size_t k = from; k < steps_.size(); ++k)
      if (steps_[k].characters) return false;
    return true;
  }
  // A fixed character step of `count` characters: the first position from
  // which one may reach p or beyond, and the position it reaches from p.
  std::size_t charactersBefore(std::size_t p, std::size_t count) const noexcept;
  std::size_t charactersAfter(std::size_t p, std::size_t count) const noexcept;
  // Where the fixed steps [from, to) take p.
  std::size_t afterFixed(std::size_t p, std::size_t from, std::size_t to) const noexcept;
  // The matches of `start` that end past the fixed steps from `near` on,
  // from its live positions in [from, to]; false when the receiver stopped.
  bool endsThroughCharacters(MatchReceiver& receiver, std::size_t near, std::size_t start, std::size_t from,
                             std::size_t to) const;

  // The first position >= levels[N].target reachable from the start, or BitIndex::kNone.
  std::size_t pull(std::vector<Level>& levels, std::size_t start) const;
  // The last of the consecutive ends from `end` on that the current runs hold.
  std::size_t lastOfRun(const std::vector<Level>& levels, std::size_t end) const;

  const Program& engine_;
  const std::vector<ProgramStep>& steps_;
  const std::uint8_t* text_ = nullptr;
  std::size_t length_ = 0;
  std::int64_t minLength_;
  bool characters_;  // character steps: positions live only where characters begin
  BitIndex starts_;  // with characters_: bit p where a character begins (the end included)
  std::vector<std::uint64_t> wide_;   // the characters beyond ASCII of 1 to 4 bytes, a bitmap each
  std::vector<std::uint64_t> taken_;  // a character step's characters of 1 to 4 bytes, a bitmap each
  std::vector<BitIndex> live_;   // live_[k]: before step k
  std::vector<BitIndex> stops_;  // stops_[k]: a variable step's failing bytes, and the end
  BitIndex scratch_;             // a fixed step's runs of passing bytes
  std::vector<std::uint64_t> slice_;  // a literal's occurrences, a slice at a time
};

}  // namespace gleaner::detail
