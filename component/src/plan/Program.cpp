// Lowers a search plan: runs of single-byte literals joined, sets interned,
// the rarest required literal chosen; and the memory the live positions of a
// text take, step by step as the backward pass allocates and frees them.
#include "plan/Program.h"

#include <algorithm>
#include <string>

#include "scan/BitIndex.h"

namespace gleaner::detail {
namespace {

// Fixed steps of one byte each, up to this many bytes apiece, join a literal.
constexpr std::int64_t kLiteralPiece = 64;

}  // namespace

Program::Program(const SearchPlan& plan)
    : minLength_(plan.minLength), maxLength_(plan.maxLength), neverMatches_(plan.neverMatches) {
  const std::vector<PlanStep>& planned = plan.steps;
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
      literals_.emplace_back(std::move(needle), accepted, plan.fold);
      const auto index = static_cast<std::uint32_t>(literals_.size() - 1);
      steps_.push_back({StepKind::literal, static_cast<std::int64_t>(literals_[index].size()),
                        planned[j - 1].minAfter, 0, 0, index, false});
      consider(index);
      i = j;
      continue;
    }
    if (first.characters) {
      // Every byte a member may hold: the bytes it begins with and the
      // continuation bytes.
      TCharSet holds = first.accepted;
      holds.addRange(0x80, 0xBF);
      codes_.push_back(first.codes);
      ProgramStep step{first.count == 0 ? StepKind::variable : StepKind::fixed, first.count, first.minAfter,
                       sets_.intern(holds), sets_.intern(holds.complement()), 0, first.codes.isAll()};
      step.characters = true;
      step.codes = static_cast<std::uint32_t>(codes_.size() - 1);
      steps_.push_back(step);
      ++i;
      continue;
    }
    const std::uint32_t set = sets_.intern(first.accepted);
    if (first.count == 0) {
      const std::uint32_t stops = sets_.intern(first.accepted.complement());
      steps_.push_back({StepKind::variable, 0, first.minAfter, set, stops, 0, first.accepted == TCharSet::full()});
    } else {
      steps_.push_back({StepKind::fixed, first.count, first.minAfter, set, 0, 0, false});
      // A candidate for the required literal, made only when it would be the
      // rarest so far: a pattern of many unlike classes makes few of them.
      const auto width = static_cast<std::size_t>(std::min<std::int64_t>(first.count, kLiteralPiece));
      const double commonness = static_cast<double>(width) * commonnessOf(first.accepted);
      if (!(first.accepted == TCharSet::full()) && (required_ < 0 || commonness < rarest)) {
        literals_.emplace_back(std::string(width, '\0'), std::vector<TCharSet>(width, first.accepted), plan.fold);
        consider(static_cast<std::uint32_t>(literals_.size() - 1));
      }
    }
    ++i;
  }
}

std::size_t Program::memoryFor(std::size_t length) const noexcept {
  const std::size_t words = (length + 1) / 64 + 2;
  const std::size_t index = BitIndex::summaryWords(length + 1);
  const std::size_t n = steps_.size();
  // A fixed step's runs of passing bytes, kept for the next text; a
  // literal's occurrences, a slice at a time.
  std::size_t scratch = 0;
  for (const ProgramStep& step : steps_) {
    if (step.kind == StepKind::fixed) scratch = std::max(scratch, words);
    if (step.kind == StepKind::literal)
      scratch = std::max(scratch, std::min(words, (std::size_t{1} << 14) + static_cast<std::size_t>(step.count) / 64 + 3));
  }
  std::size_t kept = 0, pending = 0, peak = 0;
  // Character steps: where characters begin and those beyond ASCII by
  // their length, kept throughout, and a step's characters by length while
  // it is made.
  if (characterSteps()) {
    kept += 5 * words + index;
    scratch = std::max(scratch, 4 * words);
  }
  for (std::size_t k = n; k-- > 0;) {
    const ProgramStep& step = steps_[k];
    if (step.kind == StepKind::variable) {
      if (!step.takesAll) kept += words + index;
      if (k + 1 < n) kept += index;
    }
    // A fixed step or literal takes over the bitmap of the next step when
    // nothing looks at that one again.
    const bool inPlace = step.kind != StepKind::variable && pending > 0;
    peak = std::max(peak, kept + words + (inPlace ? 0 : pending) + scratch);
    pending = 0;
    if (keepsLive(k))
      kept += words;
    else
      pending = words;
  }
  return peak * sizeof(std::uint64_t);
}

}  // namespace gleaner::detail
