// The verification of a pattern of the shape head, one variable step, tail
// (fixed steps each side: "word*[!,#32]abc", "qz*x"), at one start, walking
// the variable step's run once and testing the tail at each of its
// positions; cheaper at short runs than the span engine, which verifies
// every other shape. Within a limit, as the span engine's try.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "plan/SearchPlan.h"

namespace gleaner::detail {

class HeadRunTail {
 public:
  // The walk of `plan`, or null when it is not of that shape.
  static std::unique_ptr<const HeadRunTail> of(const SearchPlan& plan);

  // Hands the lengths of the matches at `start` to put(first, last), runs of
  // ascending lengths, unless the walk would take more than `left` (less
  // what it takes): then nothing is handed, and false.
  template <class Put>
  bool at(const std::uint8_t* text, std::size_t size, std::size_t start, double& left, Put&& put) const;

 private:
  std::vector<TCharSet> head_;
  TCharSet run_;
  std::vector<TCharSet> tail_;
};

// What a walk costs beside one unit a byte walked: about what testing the
// head and setting up take, in bytes of vector scanning.
inline constexpr double kHeadRunTailStartCharge = 64;

template <class Put>
bool HeadRunTail::at(const std::uint8_t* text, std::size_t size, std::size_t start, double& left,
                     Put&& put) const {
  left -= kHeadRunTailStartCharge;
  if (left < 0) return false;
  const std::size_t head = head_.size();
  if (size - start < head + tail_.size()) return true;
  for (std::size_t i = 0; i < head; ++i)
    if (!head_[i].contains(text[start + i])) return true;
  // The run from start + head: its end, within what the limit leaves.
  const std::size_t from = start + head;
  std::size_t end = from;
  const std::size_t room = static_cast<std::size_t>(left);
  while (end < size && run_.contains(text[end])) {
    if (end - from >= room) return false;
    ++end;
  }
  left -= static_cast<double>(end - from) * static_cast<double>(1 + tail_.size());
  // The tail at each q in [from, end]: lengths q + tail - start, in runs.
  const std::size_t t = tail_.size();
  std::size_t runFirst = 0, runLast = 0;
  bool open = false;
  for (std::size_t q = from; q <= end && q + t <= size; ++q) {
    bool fits = true;
    for (std::size_t i = 0; i < t && fits; ++i) fits = tail_[i].contains(text[q + i]);
    const std::size_t length = q + t - start;
    if (!fits || length == 0) continue;
    if (open && length == runLast + 1) {
      runLast = length;
      continue;
    }
    if (open) put(runFirst, runLast);
    runFirst = runLast = length;
    open = true;
  }
  if (open) put(runFirst, runLast);
  return true;
}

}  // namespace gleaner::detail
