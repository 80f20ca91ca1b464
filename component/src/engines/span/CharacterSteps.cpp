// Per start, the reachable positions as an ascending list: a fixed step
// moves each on by its characters or bytes, a variable step adds every
// position of the run after it. A run already walked from an earlier
// position covers a later one it passed, so each step looks at a byte once
// per start.
#include "engines/span/CharacterSteps.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

#include "engines/live/LiveSearch.h"
#include "scan/WorkCounter.h"

namespace gleaner::detail {
namespace {

// The landings a start filter tests: a few sets, each within a word's bits
// of the start.
constexpr std::size_t kMostLandings = 4;
constexpr std::size_t kFarthestLanding = 63;

}  // namespace

CharacterSteps::CharacterSteps(const SearchPlan& plan)
    : minLength_(plan.minLength), neverMatches_(plan.neverMatches) {
  for (const PlanStep& planned : plan.steps) {
    Step step{planned.count, planned.minAfter, planned.characters, planned.characters && planned.codes.isAll(),
              planned.codes, {}};
    for (int b = 0; b < 256; ++b) {
      const bool in = planned.characters ? b < 128 && planned.codes.contains(static_cast<char32_t>(b))
                                         : planned.accepted.contains(static_cast<std::uint8_t>(b));
      step.bytes[static_cast<std::size_t>(b)] = in;
    }
    steps_.push_back(std::move(step));
  }
  if (steps_.empty()) return;
  // A first byte step of ASCII may take nothing, and leave the start to a
  // character step: every start is tested.
  startsAtCharacter_ = true;
  if (steps_[0].count > 0 && !(plan.steps[0].accepted == TCharSet::full()))
    firstBytes_ = std::make_unique<ScanSet>(plan.steps[0].accepted);
  // One byte of a set, which the first bytes (or the backward pass) test.
  firstTaken_ = firstBytes_ && !steps_[0].characters && steps_[0].count == 1;
  // Landings past a character step: "e?t" has its t 2 to 5 bytes after the
  // e, which the bits of both sets find without decoding.
  std::size_t nearest = 0, farthest = 0;
  bool pastCharacters = false;
  std::vector<Landing> landings;
  for (const PlanStep& planned : plan.steps) {
    if (planned.count == 0) break;
    const auto count = static_cast<std::size_t>(planned.count);
    if (planned.characters) {
      pastCharacters = true;
      nearest += count;
      farthest += 4 * count;
      continue;
    }
    if (farthest > kFarthestLanding || landings.size() == kMostLandings) break;
    if (!(planned.accepted == TCharSet::full()))
      landings.push_back({std::make_unique<ScanSet>(planned.accepted), nearest, farthest});
    nearest += count;
    farthest += count;
  }
  if (pastCharacters && landings.size() > 1) landings_ = std::move(landings);
  fixedBits_ = FixedCharacterBits::forPlan(plan);
}

namespace {

bool has(const std::vector<std::uint64_t>& bits, std::size_t q) { return (bits[q / 64] >> (q % 64)) & 1; }
void set(std::vector<std::uint64_t>& bits, std::size_t q) { bits[q / 64] |= std::uint64_t{1} << (q % 64); }

// First set bit at or after `from` and before `to`, or `to`.
std::size_t nextSet(const std::vector<std::uint64_t>& bits, std::size_t from, std::size_t to) {
  if (from >= to) return to;
  std::size_t w = from / 64;
  std::uint64_t word = bits[w] & (~std::uint64_t{0} << (from % 64));
  while (word == 0) {
    if (++w * 64 >= to) return to;
    word = bits[w];
  }
  return std::min(to, w * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
}

// Fixed steps of more characters than this are taken as passing everywhere
// by the backward pass, which would otherwise decode them at every position.
constexpr std::int64_t kLongestTested = 16;

}  // namespace

CharacterSteps::Guide CharacterSteps::guide(std::string_view text, WorkWatch* watch) const {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  const std::size_t words = n / 64 + 1;
  Guide guide;
  std::vector<Bits>& alive = guide.alive;
  alive.resize(steps_.size() + 1);
  guide.fails.resize(steps_.size());
  guide.targets.resize(steps_.size());
  Bits boundaries(words, 0);
  for (std::size_t q = 0; q <= n; ++q)
    if (isBoundary(bytes, n, q)) set(boundaries, q);
  alive.back().assign(words, ~std::uint64_t{0});
  for (std::size_t k = steps_.size(); k-- > 0;) {
    const Step& step = steps_[k];
    const Bits& after = alive[k + 1];
    Bits& here = alive[k];
    here.assign(words, 0);
    const std::size_t limit = n - static_cast<std::size_t>(step.minAfter);
    const auto passing = [&](std::size_t q) -> std::size_t {
      if (q >= limit) return 0;
      if (!step.characters) return step.bytes[bytes[q]] ? 1 : 0;
      char32_t code;
      const std::size_t len = decodeAt(bytes, n, q, code);
      return q + len <= limit && step.takes(code) ? len : 0;
    };
    for (std::size_t q = n + 1; q-- > 0;) {
      if (q % (std::size_t{1} << 20) == 0 && watch) watch->checkpoint();
      bool live = false;
      if (step.count == 0) {
        const std::size_t len = passing(q);
        live = has(after, q) || (len > 0 && has(here, q + len));
      } else if (step.characters && step.count > kLongestTested) {
        live = q <= limit;
      } else {
        std::size_t r = q;
        std::int64_t taken = 0;
        for (; taken < step.count; ++taken) {
          const std::size_t len = passing(r);
          if (len == 0) break;
          r += len;
        }
        live = taken == step.count && has(after, r);
      }
      if (live) set(here, q);
    }
    if (step.count == 0) {
      // A run ends at the first position of its chain (every boundary, or
      // every byte) that does not pass.
      Bits& fails = guide.fails[k];
      Bits& targets = guide.targets[k];
      fails.assign(words, 0);
      targets.assign(words, 0);
      for (std::size_t q = 0; q <= n; ++q) {
        const bool onChain = !step.characters || has(boundaries, q);
        if (q >= limit || (onChain && passing(q) == 0)) set(fails, q);
      }
      for (std::size_t w = 0; w < words; ++w) targets[w] = after[w] & (step.characters ? boundaries[w] : ~std::uint64_t{0});
    }
    GLEANER_WORK(n / 8 + 1);
  }
  return guide;
}

class CharacterSteps::Run {
 public:
  // `budget`: the bytes the walks may take before the run gives up, at a
  // start's beginning; none where null.
  Run(const CharacterSteps& program, std::string_view text, MatchReceiver& receiver, const Guide* guide,
      const std::size_t* budget = nullptr)
      : program_(program),
        text_(reinterpret_cast<const std::uint8_t*>(text.data())),
        length_(text.size()),
        receiver_(receiver),
        guide_(guide),
        budget_(budget) {}

  // The first start not reported (starts.end when all were), or nullopt
  // when the receiver stopped the run.
  std::optional<std::size_t> all(StartRange starts) {
    const auto fewest = static_cast<std::size_t>(std::max<std::int64_t>(program_.minLength_, 1));
    if (length_ < fewest) return starts.end;
    const std::size_t end = std::min(starts.end, length_ - fewest + 1);
    if (program_.fixedBits_ && !guide_) return byBits(starts.begin, end) ? std::optional(starts.end) : std::nullopt;
    for (std::size_t start = starts.begin; start < end; ++start) {
      if (budget_ && walked_ > *budget_) return start;
      if (guide_) {
        start = nextSet(guide_->alive[0], start, end);
        GLEANER_WORK(1);
        if (start >= end) break;
      } else if (!program_.landings_.empty()) {
        start = nextCandidate(start, end);
        if (start >= end) break;
      } else if (program_.firstBytes_) {
        start = nextFirstByte(start, end);
        if (start >= end) break;
      }
      if (program_.startsAtCharacter_ && !isBoundary(text_, length_, start)) continue;
      if (!at(start)) return std::nullopt;
    }
    return starts.end;
  }

  // Every start of `starts` tried as it stands, within the allowance.
  std::optional<std::size_t> within(StartRange starts, Allowance& allowance) {
    const auto fewest = static_cast<std::size_t>(std::max<std::int64_t>(program_.minLength_, 1));
    if (length_ < fewest) return starts.end;
    const std::size_t end = std::min(starts.end, length_ - fewest + 1);
    filtered_ = false;
    std::size_t passed = starts.begin;  // where the allowance last grew
    for (std::size_t start = starts.begin; start < end; ++start) {
      if (program_.startsAtCharacter_ && !isBoundary(text_, length_, start)) continue;
      ++allowance.startsTried;
      allowance.left += allowance.share * static_cast<double>(start - passed) - allowance.startCharge;
      passed = start;
      if (allowance.left < 0) return start;
      const std::size_t before = walked_;
      cap_ = walked_ + static_cast<std::size_t>(allowance.left);
      const bool went = at(start);
      allowance.left -= static_cast<double>(walked_ - before);
      if (gaveUp_) return start;
      if (!went) return std::nullopt;
    }
    return starts.end;
  }

 private:
  // The next start at or after `from` whose byte may begin a match, from
  // the bits of the first bytes a window at a time (one scan of the window
  // rather than one call a start).
  std::size_t nextFirstByte(std::size_t from, std::size_t end) {
    constexpr std::size_t kWindow = 4096;
    while (from < end) {
      if (from < windowAt_ || from >= windowAt_ + kWindow || windowAt_ == kNoWindow) {
        windowAt_ = from;
        window_.resize(kWindow / 64 + 1);
        membershipBits(*program_.firstBytes_, text_ + from, std::min(kWindow, length_ - from), window_.data());
        GLEANER_WORK(1 + kWindow / 32);
      }
      const std::size_t windowEnd = std::min(windowAt_ + kWindow, end);
      const std::size_t found = nextSet(window_, from - windowAt_, windowEnd - windowAt_) + windowAt_;
      if (found < windowEnd) return found;
      from = windowEnd;
    }
    return end;
  }

  // Every match from the starts [begin, end) from the bits of a window at a
  // time, walking only the starts they leave open; false when the receiver
  // stopped the run. A word of ASCII matches alone goes to the receiver at once.
  bool byBits(std::size_t begin, std::size_t end) {
    const FixedCharacterBits& bits = *program_.fixedBits_;
    if (!fixed_) fixed_ = std::make_unique<FixedCharacterBits::Window>();
    const std::size_t length = bits.asciiLength();
    for (std::size_t from = begin; from < end; from += FixedCharacterBits::kWindow) {
      const bool walks = bits.fill(text_, length_, from, *fixed_);
      GLEANER_WORK(1 + FixedCharacterBits::kWindow / 8);
      const std::size_t stop = std::min(from + FixedCharacterBits::kWindow, end);
      const std::size_t words = (stop - from + 63) / 64;
      if (bits.startsAtCharacters() && !walks) {
        // ASCII matches alone: the window's bits at once.
        if ((stop - from) % 64 != 0) fixed_->ascii[words - 1] &= (std::uint64_t{1} << ((stop - from) % 64)) - 1;
        if (!receiver_.onStartBits(from, fixed_->ascii.data(), words, length)) return false;
        continue;
      }
      for (std::size_t w = 0; w < words; ++w) {
        const std::size_t left = stop - from - w * 64;
        const std::uint64_t mask = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
        std::uint64_t ascii = fixed_->ascii[w] & mask;
        const std::uint64_t maybe = fixed_->maybe[w] & mask;
        const std::size_t base = from + w * 64;
        if (maybe == 0 && bits.startsAtCharacters()) {
          if (ascii != 0 && !receiver_.onStartBits(base, &ascii, 1, length)) return false;
          continue;
        }
        for (std::uint64_t any = ascii | maybe; any != 0; any &= any - 1) {
          const auto i = static_cast<std::size_t>(__builtin_ctzll(any));
          const std::size_t start = base + i;
          if (!bits.startsAtCharacters() && !isBoundary(text_, length_, start)) continue;
          if ((ascii >> i) & 1) {
            if (!receiver_.onMatches(start, length, length)) return false;
          } else if (!at(start)) {
            return false;
          }
        }
      }
    }
    return true;
  }

  // The next start at or after `from` where every landing has a byte of its
  // set in its range, from the bits of the sets a window at a time.
  std::size_t nextCandidate(std::size_t from, std::size_t end) {
    constexpr std::size_t kWindow = 4096, kWords = kWindow / 64;
    while (from < end) {
      if (from < windowAt_ || from >= windowAt_ + kWindow || windowAt_ == kNoWindow) {
        windowAt_ = from;
        // One word past the window: a landing lies at most 63 bytes on.
        const std::size_t bytes = std::min(kWindow + 64, length_ - from);
        window_.resize(kWords + 1);
        landed_.resize(kWords + 2);
        for (std::size_t w = 0; w < kWords; ++w) window_[w] = ~std::uint64_t{0};
        for (const Landing& landing : program_.landings_) {
          std::fill(landed_.begin(), landed_.end(), 0);
          membershipBits(*landing.set, text_ + from, bytes, landed_.data());
          for (std::size_t w = 0; w < kWords; ++w) {
            std::uint64_t any = 0;
            for (std::size_t d = landing.nearest; d <= landing.farthest; ++d)
              any |= d == 0 ? landed_[w] : (landed_[w] >> d) | (landed_[w + 1] << (64 - d));
            window_[w] &= any;
          }
        }
        GLEANER_WORK(1 + program_.landings_.size() * kWindow / 16);
      }
      const std::size_t windowEnd = std::min(windowAt_ + kWindow, end);
      const std::size_t found = nextSet(window_, from - windowAt_, windowEnd - windowAt_) + windowAt_;
      if (found < windowEnd) return found;
      from = windowEnd;
    }
    return end;
  }

  // The character at p when it passes `step` and ends by `limit`: its length, else 0.
  std::size_t passing(const Step& step, std::size_t p, std::size_t limit) const {
    if (p >= limit) return 0;
    char32_t code;
    const std::size_t n = decodeAt(text_, length_, p, code);
    return p + n <= limit && step.takes(code) ? n : 0;
  }

  // Whether steps k.. can complete from q, as far as the backward pass knows.
  bool live(std::size_t k, std::size_t q) const { return !guide_ || has(guide_->alive[k], q); }

  // The position after the fixed `step` from p, or 0 where it fails (a
  // step takes at least one byte, so 0 is never such a position).
  std::size_t after(const Step& step, std::size_t p, std::size_t limit) {
    const auto count = static_cast<std::size_t>(step.count);
    std::size_t q = p;
    if (step.characters) {
      for (std::size_t taken = 0; taken < count; ++taken) {
        const std::size_t n = passing(step, q, limit);
        if (n == 0) return 0;
        q += n;
      }
    } else {
      if (p + count > limit) return 0;
      while (q < p + count && step.bytes[text_[q]]) ++q;
      if (q < p + count) return 0;
    }
    GLEANER_WORK(1 + (q - p) / 8);
    walked_ += q - p + 1;
    if (walked_ > cap_) gaveUp_ = true;
    return q;
  }

  void fixed(std::size_t k, const Step& step, std::size_t limit) {
    for (const std::size_t p : reach_) {
      const std::size_t q = after(step, p, limit);
      if (gaveUp_) return;
      if (q != 0 && live(k + 1, q)) next_.push_back(q);
    }
  }

  // The run after each position, as far as it can still lead to a match:
  // past a position from which this step cannot complete, no later one of
  // its run can either.
  void variable(std::size_t k, const Step& step, std::size_t limit) {
    std::size_t walked = 0;  // the end of the run walked last, plus one
    for (const std::size_t p : reach_) {
      if (p > limit) break;
      if (p < walked) continue;  // on the run walked last
      if (guide_) {
        // The run's end from the bits, and only the positions of it that lead on.
        const std::size_t end = nextSet(guide_->fails[k], p, length_ + 1);
        const Bits& targets = guide_->targets[k];
        for (std::size_t q = nextSet(targets, p, end + 1); q <= end; q = nextSet(targets, q + 1, end + 1))
          next_.push_back(q);
        walked = end + 1;
        GLEANER_WORK(1 + (end - p) / 64);
        continue;
      }
      std::size_t q = p;
      while (true) {
        if (live(k + 1, q)) next_.push_back(q);
        const std::size_t n = step.characters ? passing(step, q, limit) : (q < limit && step.bytes[text_[q]] ? 1 : 0);
        if (n == 0 || !live(k, q + n)) break;
        q += n;
        if (walked_ + (q - p) > cap_) {
          gaveUp_ = true;
          return;
        }
      }
      walked = q + 1;
      walked_ += q - p + 1;
      GLEANER_WORK(1 + (q - p) / 8);
    }
  }

  bool at(std::size_t start) {
    // While the steps are fixed there is one position, kept out of the lists.
    const std::vector<Step>& steps = program_.steps_;
    const bool taken = program_.firstTaken_ && filtered_ && (guide_ || program_.firstBytes_);
    std::size_t k = taken ? 1 : 0, q = taken ? start + 1 : start;
    for (; k < steps.size() && steps[k].count > 0; ++k) {
      q = after(steps[k], q, length_ - static_cast<std::size_t>(steps[k].minAfter));
      if (q == 0 || gaveUp_ || !live(k + 1, q)) return true;
    }
    if (k == steps.size()) return receiver_.onMatches(start, q - start, q - start);
    reach_.assign(1, q);
    for (; k < steps.size(); ++k) {
      const Step& step = program_.steps_[k];
      const std::size_t limit = length_ - static_cast<std::size_t>(step.minAfter);
      next_.clear();
      if (step.count > 0)
        fixed(k, step, limit);
      else
        variable(k, step, limit);
      reach_.swap(next_);
      if (reach_.empty() || gaveUp_) return true;
    }
    // Ascending ends: consecutive lengths go out as one batch.
    std::size_t i = reach_[0] == start ? 1 : 0;
    while (i < reach_.size()) {
      std::size_t j = i;
      while (j + 1 < reach_.size() && reach_[j + 1] == reach_[j] + 1) ++j;
      if (!receiver_.onMatches(start, reach_[i] - start, reach_[j] - start)) return false;
      i = j + 1;
    }
    return true;
  }

  const CharacterSteps& program_;
  const std::uint8_t* text_;
  std::size_t length_;
  MatchReceiver& receiver_;
  const Guide* guide_;
  const std::size_t* budget_;
  static constexpr std::size_t kNoWindow = ~std::size_t{0};
  std::size_t windowAt_ = kNoWindow;
  // Made at the first window: a run over a few starts (a set's candidate) needs none.
  std::vector<std::uint64_t> window_;
  std::unique_ptr<FixedCharacterBits::Window> fixed_;  // made at the first window
  std::vector<std::uint64_t> landed_;  // one landing's bits
  std::size_t walked_ = 0;
  // A limited run: the walk gives its start up once walked_ passes cap_.
  std::size_t cap_ = ~std::size_t{0};
  bool gaveUp_ = false;
  bool filtered_ = true;  // the starts come from the filters, which took the first byte
  std::vector<std::size_t> reach_, next_;
};

// The plain walk first: a slice whose walks take more than kWalkShare bytes
// a start hands the rest of the text to the backward pass, made once, by
// the first run that needs it (as `?*z` would walk the whole text from
// every start where no z follows).
class CharacterSteps::Prepared final : public PreparedText {
  static constexpr std::size_t kWalkShare = 32;
  static constexpr std::size_t kWalkSlack = 1 << 16;

 public:
  Prepared(const CharacterSteps& steps, std::string_view text, const PrepareContext& context, bool mayPrepare,
           bool guidedAtOnce)
      : steps_(steps), text_(text), context_(context), mayPrepare_(mayPrepare) {
    if (guidedAtOnce) guide();
  }

  void run(MatchReceiver& receiver, StartRange starts) const override {
    runInSlices(receiver, starts, text_.size(), [&](StartRange slice) {
      if (const Guide* ready = ready_.load(std::memory_order_acquire))
        return Run(steps_, text_, receiver, ready).all(slice).has_value();
      const std::size_t budget = kWalkShare * (slice.end - slice.begin) + kWalkSlack;
      const std::optional<std::size_t> at =
          Run(steps_, text_, receiver, nullptr, mayPrepare_ ? &budget : nullptr).all(slice);
      if (!at) return false;
      if (*at >= slice.end) return true;
      return Run(steps_, text_, receiver, &guide()).all({*at, slice.end}).has_value();
    });
  }

 private:
  const Guide& guide() const {
    if (const Guide* ready = ready_.load(std::memory_order_acquire)) return *ready;
    const std::lock_guard lock(preparing_);
    if (guide_.alive.empty()) {
      guide_ = steps_.guide(text_, context_.watch);
      ready_.store(&guide_, std::memory_order_release);
    }
    return guide_;
  }

  const CharacterSteps& steps_;
  std::string_view text_;
  PrepareContext context_;
  bool mayPrepare_;
  mutable std::mutex preparing_;
  mutable Guide guide_;
  mutable std::atomic<const Guide*> ready_{nullptr};
};

bool CharacterSteps::search(std::string_view text, MatchReceiver& receiver, StartRange starts) const {
  if (neverMatches_ || steps_.empty()) return true;
  return Run(*this, text, receiver, nullptr).all(starts).has_value();
}

std::optional<std::size_t> CharacterSteps::searchWithin(std::string_view text, MatchReceiver& receiver,
                                                        StartRange starts, Allowance& allowance) const {
  if (neverMatches_ || steps_.empty()) return starts.end;
  return Run(*this, text, receiver, nullptr).within(starts, allowance);
}

std::unique_ptr<const PreparedText> CharacterSteps::prepare(std::string_view text, const PrepareContext& context,
                                                            std::size_t memoryCap, bool guidedAtOnce) const {
  const std::size_t needed = (3 * steps_.size() + 2) * (text.size() / 8 + 8);
  const bool room = !neverMatches_ && !steps_.empty() && needed <= memoryCap;
  return std::make_unique<Prepared>(*this, text, context, room, room && guidedAtOnce);
}

}  // namespace gleaner::detail
