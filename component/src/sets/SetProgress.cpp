/*
 * Turns the starts that a set search's slots report into one rising count for its callback, while
 * a thread-local pointer leads each pattern's Matcher to the search now running it.
 */
#include "sets/SetProgress.h"

#include <algorithm>

namespace gleaner::detail {

namespace {
thread_local SetProgress* current = nullptr;
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
}  // namespace

// Holds at least one slot, so that report neither divides by zero nor takes the minimum of an
// empty vector.
SetProgress::SetProgress(const std::function<void(std::size_t)>& callback, std::size_t slots,
                         std::size_t textSize, Order order)
    : callback_(callback), slots_(std::max<std::size_t>(slots, 1)), textSize_(textSize), order_(order) {
  if (order_ == Order::sideBySide) done_.assign(slots_, 0);
}

void SetProgress::report(std::size_t slot, std::size_t startsDone) {
  if (!callback_) return;
  if (order_ == Order::sideBySide) {
    done_[slot] = std::max(done_[slot], startsDone);
    call(*std::min_element(done_.begin(), done_.end()));
    return;
  }
  // (slot * size + done) / slots in 128 bits: the product may pass 64.
  __extension__ using Wide = unsigned __int128;
  // With 4 slots and 100 bytes, slot 1 at 50 starts gives (100 + 50) / 4 = 37.
  const Wide whole = Wide{slot} * textSize_ + startsDone;
  call(static_cast<std::size_t>(whole / slots_));
}

void SetProgress::reportPattern(std::size_t index, std::size_t startsDone) {
  if (slotOf_ == nullptr || index >= slotOf_->size() || (*slotOf_)[index] == kNoSlot) return;
  report(base_ + (*slotOf_)[index], startsDone);
}

// called_ lets a first report of 0 through, though reported_ starts at 0.
void SetProgress::call(std::size_t value) {
  // Never falls; the text size comes once, at the end.
  if (!callback_ || (called_ && value <= reported_)) return;
  reported_ = value;
  called_ = true;
  callback_(value);
}

std::function<void(std::size_t)> SetProgress::forPattern(std::size_t index) {
  // Reads current at each call, so one compiled Matcher can serve successive searches.
  return [index](std::size_t startsDone) {
    if (current != nullptr) current->reportPattern(index, startsDone);
  };
}

SetProgress::Scope::Scope(SetProgress* progress) noexcept : previous_(current) { current = progress; }
// Putting the previous pointer back lets scopes nest on a thread.
SetProgress::Scope::~Scope() { current = previous_; }

}  // namespace gleaner::detail
