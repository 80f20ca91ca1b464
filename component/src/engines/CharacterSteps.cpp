// Per start, the reachable positions as an ascending list: a fixed step
// moves each on by its characters or bytes, a variable step adds every
// position of the run after it. A run already walked from an earlier
// position covers a later one it passed, so each step looks at a byte once
// per start.
#include "engines/CharacterSteps.h"

#include <algorithm>

#include "engines/WorkCounter.h"

namespace gleaner::detail {

CharacterSteps::CharacterSteps(const SearchPlan& plan)
    : minLength_(plan.minLength), neverMatches_(plan.neverMatches) {
  for (const PlanStep& planned : plan.steps) {
    Step step{planned.count, planned.minAfter, planned.characters, planned.characters && planned.codes.isAll(),
              planned.codes, {}};
    for (int b = 0; b < 256; ++b) {
      // In a character step a byte from 128 up is only part of a longer character, so its entry
      // stays false; a byte step tests all 256 values as they stand.
      const bool in = planned.characters ? b < 128 && planned.codes.contains(static_cast<char32_t>(b))
                                         : planned.accepted.contains(static_cast<std::uint8_t>(b));
      step.bytes[static_cast<std::size_t>(b)] = in;
    }
    steps_.push_back(std::move(step));
  }
  // Without steps there is no first one to read below; search() returns early for such a program.
  if (steps_.empty()) return;
  startsAtCharacter_ = steps_[0].characters;
  // Only a first step with a fixed count must take the byte at the start. A variable one may take
  // nothing, so a match could begin with a byte of a later step. A full set would rule out no
  // start.
  if (steps_[0].count > 0 && !(plan.steps[0].accepted == TCharSet::full()))
    firstBytes_ = std::make_unique<ScanSet>(plan.steps[0].accepted);
}

class CharacterSteps::Run {
 public:
  Run(const CharacterSteps& program, std::string_view text, MatchReceiver& receiver)
      : program_(program),
        text_(reinterpret_cast<const std::uint8_t*>(text.data())),
        length_(text.size()),
        receiver_(receiver) {}

  bool all(StartRange starts) {
    // Empty matches are not reported, so a match needs at least one byte. With 10 bytes of text
    // and a minimum of 3, end is at most 8 and the last start tried is 7; the length check keeps
    // the subtraction from wrapping.
    const auto fewest = static_cast<std::size_t>(std::max<std::int64_t>(program_.minLength_, 1));
    if (length_ < fewest) return true;
    const std::size_t end = std::min(starts.end, length_ - fewest + 1);
    for (std::size_t start = starts.begin; start < end; ++start) {
      if (program_.firstBytes_) {
        start = findFirstIn(*program_.firstBytes_, text_, start, end);
        GLEANER_WORK(1);
        if (start >= end) break;
      }
      if (program_.startsAtCharacter_ && !isBoundary(text_, length_, start)) continue;
      if (!at(start)) return false;
    }
    return true;
  }

 private:
  // The character at p when it passes `step` and ends by `limit`: its length, else 0.
  std::size_t passing(const Step& step, std::size_t p, std::size_t limit) const {
    if (p >= limit) return 0;
    char32_t code;
    const std::size_t n = decodeAt(text_, length_, p, code);
    // A character that would cross the limit is refused, as the steps after this one need those
    // bytes.
    return p + n <= limit && step.takes(code) ? n : 0;
  }

  void fixed(const Step& step, std::size_t limit) {
    const auto count = static_cast<std::size_t>(step.count);
    for (const std::size_t p : reach_) {
      std::size_t q = p;
      if (step.characters) {
        std::size_t taken = 0;
        for (; taken < count; ++taken) {
          const std::size_t n = passing(step, q, limit);
          if (n == 0) break;
          q += n;
        }
        if (taken < count) continue;
      } else {
        if (p + count > limit) continue;
        while (q < p + count && step.bytes[text_[q]]) ++q;
        if (q < p + count) continue;
      }
      GLEANER_WORK(1 + (q - p) / 8);
      next_.push_back(q);
    }
  }

  void variable(const Step& step, std::size_t limit) {
    for (const std::size_t p : reach_) {
      if (p > limit) break;
      // With reach_ at 2, 5 and 8 and a run from 2 that ends at 6, next_ holds 2 to 6: 5 is
      // skipped, as its ends are already listed, and 8 opens a new run. This also keeps next_
      // ascending and free of duplicates.
      if (!next_.empty() && p <= next_.back()) continue;  // on the run walked last
      std::size_t q = p;
      next_.push_back(q);
      while (true) {
        const std::size_t n = step.characters ? passing(step, q, limit) : (q < limit && step.bytes[text_[q]] ? 1 : 0);
        if (n == 0) break;
        q += n;
        next_.push_back(q);
      }
      GLEANER_WORK(1 + (q - p) / 8);
    }
  }

  bool at(std::size_t start) {
    reach_.assign(1, start);
    for (const Step& step : program_.steps_) {
      const std::size_t limit = length_ - static_cast<std::size_t>(step.minAfter);
      next_.clear();
      if (step.count > 0)
        fixed(step, limit);
      else
        variable(step, limit);
      reach_.swap(next_);
      // No match at this start is no reason to stop: false is kept for a receiver that wants no
      // more.
      if (reach_.empty()) return true;
    }
    // Ascending ends: consecutive lengths go out as one batch.
    std::size_t i = reach_[0] == start ? 1 : 0;
    while (i < reach_.size()) {
      std::size_t j = i;
      while (j + 1 < reach_.size() && reach_[j + 1] == reach_[j] + 1) ++j;
      // From start 4 with ends 4, 6, 7 and 9, the empty match at 4 is passed over, then lengths 2
      // to 3 and length 5 go out.
      if (!receiver_.onMatches(start, reach_[i] - start, reach_[j] - start)) return false;
      i = j + 1;
    }
    return true;
  }

  const CharacterSteps& program_;
  const std::uint8_t* text_;
  std::size_t length_;
  MatchReceiver& receiver_;
  std::vector<std::size_t> reach_, next_;
};

bool CharacterSteps::search(std::string_view text, MatchReceiver& receiver, StartRange starts) const {
  if (neverMatches_ || steps_.empty()) return true;
  return Run(*this, text, receiver).all(starts);
}

}  // namespace gleaner::detail
