// The watcher of runInterruptible: the caller waits on the worker with a
// timeout and, between waits, takes the GIL to run pending signal handlers.
#include "Interruptible.h"

#include <pythread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "Errors.h"

namespace gleaner::python {
namespace {

unsigned long mainThread = 0;

// Often enough that Ctrl-C is seen well within 0.2 s, seldom enough that the
// watcher costs nothing next to the search.
constexpr std::chrono::milliseconds kSignalCheckEvery{40};
// At most 1024 * 1025 / 2 matches: a few milliseconds, even for findAll.
constexpr std::size_t kInPlaceBelow = 1024;

// Holds the GIL again when it leaves, whichever way.
class GilReleased {
 public:
  GilReleased() : state_(PyEval_SaveThread()) {}
  ~GilReleased() { PyEval_RestoreThread(state_); }
  GilReleased(const GilReleased&) = delete;
  GilReleased& operator=(const GilReleased&) = delete;
  // Runs the pending signal handlers with the GIL; true when one raised,
  // its exception then set on this thread.
  bool signalRaised() {
    PyEval_RestoreThread(state_);
    const bool raised = PyErr_CheckSignals() != 0;
    state_ = PyEval_SaveThread();
    return raised;
  }

 private:
  PyThreadState* state_;
};

[[noreturn]] void raise(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const EGleaner& error) {
    raiseSearchError(error);
  }
}

// The one thread that runs the main thread's searches, kept between them:
// handing a search over costs a third of starting a thread. A process
// forked from this one has no such thread, so it makes its own.
class SearchWorker {
 public:
  // The worker of this process, or null while it runs another search (a
  // signal handler searching during a search).
  static SearchWorker* take() {
    static SearchWorker* worker = nullptr;
    static pid_t owner = 0;
    if (owner != getpid()) {
      worker = new SearchWorker;  // the parent's, copied by fork, has no thread: left alone
      owner = getpid();
    }
    if (worker->taken_) return nullptr;
    worker->taken_ = true;
    return worker;
  }

  // Starts `job`, which must not throw; give() back once done() is true.
  void start(const std::function<void()>& job) {
    const std::lock_guard lock(mutex_);
    done_ = false;
    job_ = &job;
    wake_.notify_one();
  }
  // Waits at most `time` for the job to end; looks for a while before it
  // sleeps, since a short search ends sooner than a sleeping thread wakes.
  bool waitFor(std::chrono::milliseconds time) {
    if (spinUntil([this] { return done_.load(); }, kCallerSpin)) return true;
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, time, [this] { return done_.load(); });
  }
  void give() { taken_ = false; }

 private:
  // How long the worker looks for the next search before it sleeps: a few
  // wake-ups' worth.
  static constexpr std::chrono::microseconds kSpin{50};
  // How long the caller looks for the end of its search: the time of a
  // search of about 1 MiB, whose end a sleeping caller would see some 20 us
  // late (a?c over 1 MiB of words, 6,198 matches: 87-89 us with 50 us,
  // 67-70 us with 200).
  static constexpr std::chrono::microseconds kCallerSpin{200};

  // Looks at `ready` for `spin`, pausing between looks so that a thread
  // sharing the core runs on.
  template <class Ready>
  static bool spinUntil(Ready ready, std::chrono::microseconds spin = kSpin) {
    const auto until = std::chrono::steady_clock::now() + spin;
    do {
      for (int k = 0; k < 64; ++k) {
        if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
      }
    } while (std::chrono::steady_clock::now() < until);
    return false;
  }

  SearchWorker() {
    std::thread([this] { serve(); }).detach();
  }
  void serve() {
    for (;;) {
      // The next search of a loop often comes within moments.
      if (!spinUntil([this] { return job_.load() != nullptr; })) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return job_.load() != nullptr; });
      }
      const std::function<void()>* job = job_.exchange(nullptr);
      (*job)();
      const std::lock_guard lock(mutex_);
      done_ = true;
      finished_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::atomic<const std::function<void()>*> job_{nullptr};
  std::atomic<bool> done_{true};
  bool taken_ = false;  // read and written with the GIL held
};

}  // namespace

void rememberMainThread() {
  mainThread = pybind11::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

void runInterruptible(std::stop_source& stop, std::size_t textSize, const std::function<void()>& search) {
  std::exception_ptr failure;
  const std::function<void()> job = [&] {
    try {
      search();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  SearchWorker* worker = nullptr;
  // Too short to wait for, or no handler runs on this thread: in place.
  if (textSize >= kInPlaceBelow && PyThread_get_thread_ident() == mainThread) worker = SearchWorker::take();
  bool interrupted = false;
  if (!worker) {
    GilReleased released;
    job();
  } else {
    {
      GilReleased released;
      worker->start(job);
      while (!worker->waitFor(kSignalCheckEvery)) {
        if (!interrupted && released.signalRaised()) {
          // Wait on for the search to end: it reads the caller's text.
          interrupted = true;
          stop.request_stop();
        }
      }
    }
    worker->give();
  }
  // The handler's exception is set; the search's own end ("search stopped",
  // or a result that came in meanwhile) is dropped.
  if (interrupted) throw pybind11::error_already_set();
  if (failure) raise(failure);
}

}  // namespace gleaner::python
