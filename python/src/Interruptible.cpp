// The watcher of runInterruptible: the caller waits on the worker with a
// timeout and, between waits, takes the GIL to run pending signal handlers.
#include "Interruptible.h"

#include <pythread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

}  // namespace

void rememberMainThread() {
  mainThread = pybind11::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

void runInterruptible(std::stop_source& stop, std::size_t textSize, const std::function<void()>& search) {
  std::exception_ptr failure;
  bool interrupted = false;
  if (textSize < kInPlaceBelow || PyThread_get_thread_ident() != mainThread) {
    // Too short to wait for, or no handler runs on this thread.
    GilReleased released;
    try {
      search();
    } catch (...) {
      failure = std::current_exception();
    }
  } else {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    GilReleased released;
    std::jthread worker([&] {
      try {
        search();
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard lock(mutex);
      done = true;
      finished.notify_one();
    });
    std::unique_lock lock(mutex);
    while (!finished.wait_for(lock, kSignalCheckEvery, [&] { return done; })) {
      lock.unlock();
      if (released.signalRaised()) {
        interrupted = true;
        stop.request_stop();
        worker.join();
        break;
      }
      lock.lock();
    }
  }
  // The handler's exception is set; the search's own end ("search stopped",
  // or a result that came in meanwhile) is dropped.
  if (interrupted) throw pybind11::error_already_set();
  if (failure) raise(failure);
}

}  // namespace gleaner::python
