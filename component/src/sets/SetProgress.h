// The progress of one set search, made of the progress of its patterns'
// searches. Each pattern's Matcher reports through the search that is
// running it on this thread (progress is only ever called on the thread
// that called the search).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace gleaner::detail {

class SetProgress {
 public:
  // one after another: pattern i's p starts count as (i * size + p) / count.
  // side by side: the fewest starts any pattern has searched.
  enum class Order { oneAfterAnother, sideBySide };

  SetProgress(const std::function<void(std::size_t)>& callback, std::size_t patterns,
              std::size_t textSize, Order order);

  // Called by pattern `index`'s Matcher with its starts done.
  void report(std::size_t index, std::size_t startsDone);

  // Pattern i reports as pattern i + shift from now on.
  void shiftIndexes(std::size_t shift) noexcept { shift_ = shift; }

  // The callback a pattern's Matcher is compiled with: reports to the set
  // search installed on this thread, if any.
  static std::function<void(std::size_t)> forPattern(std::size_t index);

  // Installs `progress` as this thread's set search while it lives.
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
  void call(std::size_t value);

  const std::function<void(std::size_t)>& callback_;
  std::size_t patterns_;
  std::size_t textSize_;
  Order order_;
  std::size_t shift_ = 0;
  std::vector<std::size_t> done_;  // side by side: each pattern's starts done
  std::size_t reported_ = 0;
  bool called_ = false;
};

}  // namespace gleaner::detail
