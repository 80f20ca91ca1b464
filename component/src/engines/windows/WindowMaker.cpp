#include "engines/windows/WindowMaker.h"

#include <algorithm>

#include "scan/CharacterBits.h"
#include "scan/WorkCounter.h"
#include "scan/ScanSet.h"

namespace gleaner::detail {

WindowMaker::WindowMaker(const Program& program, std::string_view text, std::size_t low, std::size_t high)
    : program_(program),
      bytes_(reinterpret_cast<const std::uint8_t*>(text.data())),
      length_(text.size()),
      low_(std::min(low, text.size())),
      high_(std::min(high, text.size())),
      characters_(program.characterSteps()),
      backward_(program.steps().size()),
      forward_(program.steps().size()) {}

// With character steps, a fixed step takes up to 4 bytes a character and
// a variable one runs over the bytes its characters may hold; the window
// then reaches out to whole characters, so that it decodes as the text does.
template <bool kCharacters>
std::optional<Window> WindowMaker::windowAt(std::size_t q) {
  const std::vector<ProgramStep>& steps = program_.steps();
  GLEANER_WORK(steps.size());
  std::size_t begin = q, end = q;
  const auto widest = [](const ProgramStep& step) {
    return static_cast<std::size_t>(kCharacters ? step.widest() : step.count);
  };
  for (std::size_t k = program_.requiredStep(); k-- > 0;) {
    const ProgramStep& step = steps[k];
    if (step.kind != StepKind::variable) {
      begin -= std::min(begin, widest(step));
    } else if (step.takesAll) {
      begin = 0;
    } else {
      const std::optional<std::size_t> from = runStart(k, begin);
      if (!from) return std::nullopt;
      begin = *from;
    }
  }
  for (std::size_t k = program_.requiredStep(); k < steps.size(); ++k) {
    const ProgramStep& step = steps[k];
    if (step.kind != StepKind::variable) {
      end += std::min(length_ - end, widest(step));
    } else if (step.takesAll) {
      end = length_;
    } else {
      const std::optional<std::size_t> to = runEnd(k, end);
      if (!to) return std::nullopt;
      end = *to;
    }
  }
  if constexpr (kCharacters) {
    begin = characterStartAtOrBefore(bytes_, length_, begin);
    end = characterStartAtOrAfter(bytes_, length_, end);
  }
  return Window{begin, end, q + 1};
}

template std::optional<Window> WindowMaker::windowAt<false>(std::size_t q);
template std::optional<Window> WindowMaker::windowAt<true>(std::size_t q);

std::optional<std::size_t> WindowMaker::runStart(std::size_t k, std::size_t p) {
  Run& run = backward_[k];
  const ScanSet& set = program_.set(program_.steps()[k].set);
  std::size_t from = p;
  if (run.from <= p && p <= run.to) {
    from = run.from;
  } else {
    if (p < low_) return std::nullopt;
    // Back from p, but never again over bytes already known to pass.
    const bool joins = run.from <= run.to && run.to < p && run.to >= low_;
    const std::size_t floor = joins ? run.to : low_;
    while (from > floor && set.member[bytes_[from - 1]]) --from;
    GLEANER_WORK(1 + p - from);
    if (joins && from == floor) from = run.from;
    run = {from, p};
  }
  // The run goes on below the bytes this maker may read.
  if (from == low_ && low_ > 0 && set.member[bytes_[low_ - 1]]) return std::nullopt;
  return from;
}

std::optional<std::size_t> WindowMaker::runEnd(std::size_t k, std::size_t p) {
  Run& run = forward_[k];
  const ScanSet& stops = program_.set(program_.steps()[k].stops);
  std::size_t to = 0;
  if (run.from <= p && p <= run.to) {
    to = run.to;
  } else {
    if (p > high_) return std::nullopt;
    to = findFirstIn(stops, bytes_, p, high_);
    GLEANER_WORK(1 + (to - p) / 32);
    run = {p, to};
  }
  // The run goes on past the bytes this maker may read.
  if (to == high_ && high_ < length_ && !stops.member[bytes_[high_]]) return std::nullopt;
  return to;
}

}  // namespace gleaner::detail
