// Threads kept for the searches of the whole process. Starting a thread
// costs some 30 µs here, about what one thread searches of a short text,
// so a search that started its own threads for every parallel step was
// slower on 8 threads than on 1 over texts of a few MiB; waking a kept
// thread costs a few µs, and the calling thread works meanwhile.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace gleaner::detail {

// Runs `work` on `count` threads of the pool beside the calling thread, each
// once: an idle thread where there is one, a new one otherwise, so that a
// helper the caller waits for is never left queued behind others. The
// caller wakes one helper, and each helper wakes up to two more. The
// destructor waits for the runs that have begun; a run that has not begun
// by then never does. `work` must not throw, and must return soon once its
// job is done: a helper that starts late finds nothing left and leaves.
class Helpers {
 public:
  Helpers(std::size_t count, std::function<void()> work);
  ~Helpers();
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

  // Whether a thread took the work: none where none could be started.
  bool started() const noexcept { return started_ > 0; }

  struct Team;  // shared with the helpers, which may outlive this object

 private:
  std::shared_ptr<Team> team_;
  std::size_t started_ = 0;
};

}  // namespace gleaner::detail
