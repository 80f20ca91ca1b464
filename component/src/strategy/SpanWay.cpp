// The span engine as the planner sees it. Its estimates rest on the plan's
// priors for typical text: a start the filter passes costs the work
// limit's charge for a start, and a required literal's occurrence weighs as
// much as e^spanRarity of them (some 200: a window's making, merging and
// search), so the span engine tries first where its starts are at most that
// much more frequent than the literal.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>

#include "engines/live/LiveSearch.h"
#include "engines/MovedReceiver.h"
#include "engines/span/FixedCharacterBits.h"
#include "strategy/Ways.h"

namespace gleaner::detail {
namespace {

// The span engine over the starts, a MiB of them between checkpoints.
class SpanSlices final : public PreparedText {
 public:
  SpanSlices(const SpanEngine& span, std::string_view text) : span_(span), text_(text) {}
  void run(MatchReceiver& receiver, StartRange starts) const override {
    SpanEngine::Scratch scratch;
    runInSlices(receiver, starts, text_.size(),
                [&](StartRange slice) { return span_.search(text_, receiver, slice, scratch); });
  }

 private:
  const SpanEngine& span_;
  std::string_view text_;
};

// Hands on the matches but those of `offset` up to length `after`.
class Resumed final : public MatchReceiver {
 public:
  Resumed(MatchReceiver& out, std::size_t offset, std::size_t after) : out_(out), offset_(offset), after_(after) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    return !trimResumed(offset_, after_, offset, first, last) || out_.onMatches(offset, first, last);
  }
  void checkpoint() override { out_.checkpoint(); }

 private:
  MatchReceiver& out_;
  std::size_t offset_, after_;
};

// The literal's candidates a try counts around where it gave up, in a
// sample of a 64th of the text (4 KiB to 64 KiB), half of it before that
// start where the try looked at as much: up to kEnoughCandidates, a few
// microseconds, or the whole sample.
constexpr std::size_t kFewestSampled = std::size_t{4} << 10;
constexpr std::size_t kMostSampled = std::size_t{64} << 10;
constexpr std::size_t kEnoughCandidates = 256;
// Fewer candidates than this over part of the sample say nothing yet.
constexpr std::size_t kFewestTelling = 32;

// What a run of the starts [begin, at) showed of the text before it gave up
// at `at`, having tried `tried` of them: the starts its filter passed per
// byte, and the required literal's candidates per byte around `at`.
TextShape shownBefore(const Program& program, std::string_view text, std::size_t begin, std::size_t at,
                      std::size_t tried) {
  TextShape shown{text.size(), at};
  shown.startsPerByte = static_cast<double>(tried) / static_cast<double>(std::max<std::size_t>(at - begin, 1));
  const Literal* literal = program.required();
  if (!literal) return shown;
  const std::size_t sample = std::clamp(text.size() / 64, kFewestSampled, kMostSampled);
  const std::size_t from = at - std::min(at - begin, sample / 2);
  const std::size_t to = std::min(text.size(), from + sample);
  // The candidates before `to` need the bytes up to to + size - 1.
  const std::size_t bound = std::min(text.size(), to + std::min<std::size_t>(literal->size(), 64) - 1);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t found = 0, end = to;
  for (std::size_t q = literal->nextCandidate(bytes, bound, from); q < to;
       q = literal->nextCandidate(bytes, bound, q + 1))
    if (++found == kEnoughCandidates) {
      end = q + 1;
      break;
    }
  if (found >= kFewestTelling || end == to)
    shown.literalsPerByte = static_cast<double>(found) / static_cast<double>(std::max<std::size_t>(end - from, 1));
  return shown;
}

// The span engine over the starts within a work limit per run; the starts
// left when it gives up, and the runs that begin afterwards, go to the next
// ways, ranked again for what it measured.
class SpanTry final : public PreparedText {
 public:
  // `share`: what the try may spend for each byte of starts it passes.
  // `firstBound`: what it may spend walking before its first match (0: no more than its slack).
  SpanTry(const PlanParts& parts, std::string_view text, const PrepareContext& context, Handover next, double share,
          double firstBound = 0)
      : parts_(parts), text_(text), next_(next, text, context), share_(share), firstBound_(firstBound) {}

  void run(MatchReceiver& receiver, StartRange starts) const override {
    if (gaveUp_.load(std::memory_order_acquire)) {
      next_.get().run(receiver, starts);
      return;
    }
    const EngineTuning& tuning = parts_.tuning;
    // The slack a small share of a short text, whose other ways cost little:
    // a twentieth of a scan of it, the most a try wastes before the windows'
    // own scan (three quarters made a*b over 64 KiB with no b scan it 1.6 times).
    const double slack = share_ > 0 ? std::min(tuning.spanSlack, share_ * static_cast<double>(text_.size()) / 256 + 256)
                                    : tuning.spanSlack;
    SpanEngine::WorkLimit limit{slack, share_, tuning.spanStartCharge, tuning.spanScanCharge, tuning.spanStepCharge};
    // Walking a wide reach before the first match costs up to some 100 for
    // each position (a scan call every few bytes, each weighed as 300
    // bytes): it may, up to the bound.
    limit.firstShare = 256;
    limit.firstCredit = firstBound_;
    SpanEngine::Scratch scratch;
    std::optional<std::size_t> gaveUpAt;
    bool stopped = false;
    runInSlices(receiver, starts, text_.size(), [&](StartRange slice) {
      const std::optional<std::size_t> at = parts_.span.searchWithin(text_, receiver, slice, scratch, limit);
      stopped = !at;
      if (at && *at < slice.end) gaveUpAt = *at;
      return at && !gaveUpAt;
    });
    if (stopped || !gaveUpAt) return;
    next_.tell(shownBefore(parts_.program, text_, starts.begin, *gaveUpAt, limit.startsTried));
    gaveUp_.store(true, std::memory_order_release);
    if (limit.reportedLength == 0) {
      next_.get().run(receiver, {*gaveUpAt, starts.end});
      return;
    }
    // The start given up reported some of its lengths: the rest of them only.
    Resumed resumed(receiver, *gaveUpAt, limit.reportedLength);
    next_.get().run(resumed, {*gaveUpAt, starts.end});
  }

 private:
  const PlanParts& parts_;
  std::string_view text_;
  RestOfChain next_;
  double share_;
  double firstBound_;
  mutable std::atomic<bool> gaveUp_{false};
};

constexpr double kEarlyShare = 1;

class SpanWay final : public Way {
 public:
  explicit SpanWay(const PlanParts& parts) : parts_(parts) {
    const EngineTuning& tuning = parts.tuning;
    const Literal* literal = parts.program.required();
    const std::int64_t longest = parts.program.maxLength();
    if (parts.span.characterSteps()) {
      // Its walk of characters has no work limit to try within, nor a
      // start filter to look early with: it runs short matches only, the
      // rest goes to the live positions and the windows. Where bits find
      // the matches ("e?t") its one pass beats any try.
      if (FixedCharacterBits::forPlan(parts.span.plan()))
        rule_ = Rule::characterBits;
      else if (longest >= 0 && longest <= tuning.shortMatch)
        rule_ = Rule::characterWalks;
      return;
    }
    // can_scan: no other way costs less than the filter's one pass, however many match.
    if (parts.span.filterDecides() && tuning.spanShare > 0) {
      rule_ = Rule::scan;
    // can_try: a required literal, and starts about as rare as its occurrences.
    } else if (literal && parts.span.filtered() && tuning.spanShare > 0 &&
               parts.span.filterCommonness() <= literal->commonness() + tuning.spanRarity) {
      rule_ = Rule::tries;
      perByte_ = std::exp(parts.span.filterCommonness()) * tuning.spanStartCharge;
    // short_walks: matches of a few bytes at most, which no walk from a start passes.
    } else if (longest >= 0 && longest <= tuning.shortMatch) {
      rule_ = Rule::shortWalks;
    }
  }
  EngineKind kind() const noexcept override { return EngineKind::span; }

  std::optional<Offer> offer(const TextShape& shape) const override {
    const auto left = static_cast<double>(shape.left());
    switch (rule_) {
      case Rule::scan:
      case Rule::characterBits:
        return Offer{left / 16, kNoBound, true};
      case Rule::tries:
        return Offer{left * perByte_, parts_.tuning.spanShare * left + parts_.tuning.spanSlack};
      case Rule::shortWalks:
      case Rule::characterWalks:
        return Offer{left / 8};
      case Rule::none:
        break;
    }
    return std::nullopt;
  }

  std::unique_ptr<const PreparedText> prepare(std::string_view text, const PrepareContext& context, ScanCost bound,
                                              Handover next) const override {
    if (rule_ == Rule::characterWalks || rule_ == Rule::characterBits)
      return parts_.span.characterSteps()->prepare(text, context, parts_.tuning.memoryCap);
    if (bound == kNoBound || !next.chain) return std::make_unique<SpanSlices>(parts_.span, text);
    return std::make_unique<SpanTry>(parts_, text, context, next, parts_.tuning.spanShare);
  }

  // A byte of scanning for each byte of starts it passes, beside the slack,
  // and more for walking before the first match: the first matches of a
  // text whose way needs a preparation of the whole of it, found first, at
  // a small cost to a search that takes them all (a twelfth of the try's).
  std::unique_ptr<const PreparedText> prepareEarly(std::string_view text, const PrepareContext& context,
                                                   ScanCost bound, Handover next) const override {
    if (parts_.span.characterSteps() || !parts_.span.filtered() || parts_.tuning.spanShare <= 0) return nullptr;
    return std::make_unique<SpanTry>(parts_, text, context, next, kEarlyShare, bound);
  }

 private:
  enum class Rule { none, scan, tries, shortWalks, characterWalks, characterBits };
  const PlanParts& parts_;
  Rule rule_ = Rule::none;
  double perByte_ = 0;  // a try's estimate per byte of starts
};

}  // namespace

std::unique_ptr<const Way> makeSpanWay(const PlanParts& parts) { return std::make_unique<SpanWay>(parts); }

}  // namespace gleaner::detail
