// The progress of one set search, made of the progress of its parts, each
// a slot: the one pass over the text for the keyed patterns, and the search
// of each pattern that runs alone on its own Matcher. Such a Matcher
// reports through the set search that is running it on this thread
// (progress is only ever called on the thread that called the search).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace gleaner::detail {

class SetProgress {
 public:
  // one after another: slot i's p starts count as (i * size + p) / slots.
  // side by side: the fewest starts any slot has searched.
  enum class Order { oneAfterAnother, sideBySide };

  SetProgress(const std::function<void(std::size_t)>& callback, std::size_t slots, std::size_t textSize,
              Order order);

  // Slot `slot` has searched `startsDone` starts.
  void report(std::size_t slot, std::size_t startsDone);

  // From now on pattern i's Matcher reports to slot base + slotOf[i]; a
  // pattern whose slot is npos reports nothing. `slotOf` must outlive
  // the search.
  void routePatterns(const std::vector<std::size_t>& slotOf, std::size_t base) noexcept {
    slotOf_ = &slotOf;
    base_ = base;
  }

  // Reports the whole text searched, unless that was the last report.
  void finish() { call(textSize_); }

  // The callback a pattern's Matcher is compiled with: reports to the set
  // search installed on this thread, if any.
  static std::function<void(std::size_t)> forPattern(std::size_t index);

  // Installs `progress` (null: none) as this thread's set search while it lives.
  class Scope {
   public:
    explicit Scope(SetProgress* progress) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    SetProgress* previous_;
  };

 private:
  void reportPattern(std::size_t index, std::size_t startsDone);
  void call(std::size_t value);

  const std::function<void(std::size_t)>& callback_;
  std::size_t slots_;
  std::size_t textSize_;
  Order order_;
  const std::vector<std::size_t>* slotOf_ = nullptr;
  std::size_t base_ = 0;
  std::vector<std::size_t> done_;  // side by side: each slot's starts done
  std::size_t reported_ = 0;
  bool called_ = false;
};

}  // namespace gleaner::detail
