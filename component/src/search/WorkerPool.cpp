#include "search/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

namespace gleaner::detail {

struct Helpers::Team {
  Team(std::function<void()> job, std::size_t helpers) : work(std::move(job)), unwoken(helpers) {}

  // A helper begins, unless the team was closed; says how many more it
  // wakes: each wakes two, so that the caller wakes one alone and the last
  // helper starts a few wake-ups later.
  bool enter(std::size_t& wakes) {
    const std::lock_guard lock(mutex);
    if (closed) return false;
    ++running;
    wakes = std::min<std::size_t>(2, unwoken);
    unwoken -= wakes;
    return true;
  }
  void leave() {
    const std::lock_guard lock(mutex);
    if (--running == 0 && closed) ended.notify_all();
  }
  // Lets no helper begin any more; waits for those running.
  void close() {
    std::unique_lock lock(mutex);
    closed = true;
    ended.wait(lock, [&] { return running == 0; });
  }

  std::function<void()> work;
  std::mutex mutex;
  std::size_t unwoken;      // helpers asked for and not yet woken
  std::size_t running = 0;  // helpers inside `work`
  bool closed = false;
  std::condition_variable ended;
};

namespace {

// A thread that has waited this long for work ends, so that a burst of
// searches leaves no threads behind.
constexpr auto kIdleEnd = std::chrono::seconds(2);

class Pool {
 public:
  // The pool of this process: a child made by fork() has none of its
  // parent's threads, and starts a pool of its own.
  static Pool& current();

  // Gives `team` to `count` threads; fewer where no thread can be started.
  std::size_t post(const std::shared_ptr<Helpers::Team>& team, std::size_t count);

 private:
  struct Worker {
    std::shared_ptr<Helpers::Team> team;  // the next run; under the lock
    std::condition_variable wake;
  };
  void serve(Worker* worker);

  std::mutex mutex_;
  std::vector<Worker*> idle_;
};

std::atomic<Pool*> currentPool{nullptr};
// The parent's pool in a forked child: its threads are gone and its lock
// may be held, so it is left alone, though still reachable.
std::atomic<Pool*> forsakenPool{nullptr};

Pool& Pool::current() {
  static const int registered =
      pthread_atfork(nullptr, nullptr, [] { forsakenPool.store(currentPool.exchange(nullptr)); });
  (void)registered;
  Pool* pool = currentPool.load(std::memory_order_acquire);
  while (!pool) {
    auto* fresh = new Pool;
    if (currentPool.compare_exchange_strong(pool, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;
  }
  return *pool;
}

std::size_t Pool::post(const std::shared_ptr<Helpers::Team>& team, std::size_t count) {
  std::size_t given = 0;
  {
    const std::lock_guard lock(mutex_);
    for (; given < count && !idle_.empty(); ++given) {
      Worker* worker = idle_.back();
      idle_.pop_back();
      worker->team = team;
      worker->wake.notify_one();
    }
  }
  for (; given < count; ++given) {
    auto* worker = new Worker{team, {}};
    try {
      std::thread([this, worker] { serve(worker); }).detach();
    } catch (const std::system_error&) {
      delete worker;  // the threads started so far do the work
      break;
    }
  }
  return given;
}

void Pool::serve(Worker* worker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (std::shared_ptr<Helpers::Team> team = std::move(worker->team)) {
      worker->team = nullptr;
      lock.unlock();
      if (std::size_t wakes = 0; team->enter(wakes)) {
        if (wakes > 0) post(team, wakes);
        team->work();
        team->leave();
      }
      team.reset();
      lock.lock();
      idle_.push_back(worker);
    }
    if (!worker->wake.wait_for(lock, kIdleEnd, [&] { return worker->team != nullptr; })) {
      idle_.erase(std::find(idle_.begin(), idle_.end(), worker));
      lock.unlock();
      delete worker;
      return;
    }
  }
}

}  // namespace

Helpers::Helpers(std::size_t count, std::function<void()> work) {
  if (count == 0) return;
  team_ = std::make_shared<Team>(std::move(work), count - 1);
  started_ = Pool::current().post(team_, 1);
}

Helpers::~Helpers() {
  if (team_) team_->close();
}

}  // namespace gleaner::detail
