// The output-linear engine: its steps (literal runs joined, sets interned,
// the rarest required literal chosen), and the choice, for each text, among
// no search, windows, the whole text's live positions and the span engine.
#include "engines/LinearEngine.h"

#include <algorithm>

#include "engines/LivePositions.h"
#include "engines/WindowSearch.h"

namespace gleaner::detail {
namespace {

// Fixed steps of one byte each, up to this many bytes apiece, join a literal.
constexpr std::int64_t kLiteralPiece = 64;
// Patterns whose matches are at most this long go to the span engine.
constexpr std::int64_t kShortMatch = 64;


class EmptyText final : public PreparedText {
 public:
  void run(MatchReceiver&, StartRange) const override {}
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

LinearEngine::LinearEngine(std::shared_ptr<const SearchPlan> plan)
    : Engine(plan), fallback_(plan) {
  const std::vector<PlanStep>& planned = plan_->steps;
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
    const std::uint32_t set = sets_.intern(first.accepted);
    if (first.count == 0) {
      const std::uint32_t stops = sets_.intern(first.accepted.complement());
      steps_.push_back({Kind::variable, 0, first.minAfter, set, stops, 0, first.accepted == TCharSet::full()});
    } else {
      steps_.push_back({Kind::fixed, first.count, first.minAfter, set, 0, 0, false});
      // A candidate for the required literal, made only when it would be the
      // rarest so far: a pattern of many unlike classes makes few of them.
      const auto width = static_cast<std::size_t>(std::min<std::int64_t>(first.count, kLiteralPiece));
      const double commonness = static_cast<double>(width) * commonnessOf(first.accepted);
      if (!(first.accepted == TCharSet::full()) && (required_ < 0 || commonness < rarest)) {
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

std::unique_ptr<const PreparedText> LinearEngine::prepare(std::string_view text,
                                                      const PrepareContext& /*context*/) const {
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
  if (required_ >= 0 && windowsPay(text)) return searchWindows(*this, fallback_, text);
  if (memoryFor(text.size()) > kMemoryCap) return fallback_.prepare(text);
  auto whole = std::make_unique<WholeText>(*this);
  if (!whole->build(text)) return std::make_unique<EmptyText>();
  return whole;
}

}  // namespace gleaner::detail
