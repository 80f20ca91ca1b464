// Searching the stretches of a text around the occurrences of a literal that
// every match holds: no match lies outside them or across two of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "engines/Engine.h"
#include "engines/LinearEngine.h"
#include "engines/SpanEngine.h"
#include "engines/WorkCounter.h"

namespace gleaner::detail {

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

// The windows of a text, found and searched as a run reaches them.
std::unique_ptr<const PreparedText> searchWindows(const LinearEngine& engine, const SpanEngine& span,
                                                  std::string_view text);

}  // namespace gleaner::detail
