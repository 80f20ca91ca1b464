#include "sets/SetProgress.h"

#include <algorithm>

namespace gleaner::detail {

namespace {
thread_local SetProgress* current = nullptr;
}

SetProgress::SetProgress(const std::function<void(std::size_t)>& callback, std::size_t patterns,
                         std::size_t textSize, Order order)
    : callback_(callback), patterns_(patterns), textSize_(textSize), order_(order) {
  if (order_ == Order::sideBySide) done_.assign(patterns_, 0);
}

void SetProgress::report(std::size_t index, std::size_t startsDone) {
  index += shift_;
  if (order_ == Order::sideBySide) {
    done_[index] = std::max(done_[index], startsDone);
    call(*std::min_element(done_.begin(), done_.end()));
    return;
  }
  // (index * size + done) / patterns in 128 bits: the product may pass 64.
  __extension__ using Wide = unsigned __int128;
  const Wide whole = Wide{index} * textSize_ + startsDone;
  call(static_cast<std::size_t>(whole / patterns_));
}

void SetProgress::call(std::size_t value) {
  // Never falls; the text size comes once, from the last pattern's end.
  if (called_ && value <= reported_) return;
  reported_ = value;
  called_ = true;
  callback_(value);
}

std::function<void(std::size_t)> SetProgress::forPattern(std::size_t index) {
  return [index](std::size_t startsDone) {
    if (current != nullptr) current->report(index, startsDone);
  };
}

SetProgress::Scope::Scope(SetProgress* progress) noexcept : previous_(current) { current = progress; }
SetProgress::Scope::~Scope() { current = previous_; }

}  // namespace gleaner::detail
