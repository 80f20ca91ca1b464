// The threads kept for searches: a helper never runs its work after the
// team that asked for it has gone, never more often than asked, is started
// even when every kept thread is busy, and a forked child searches on
// threads of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "gleaner/Matcher.h"
#include "search/WorkerPool.h"

namespace gleaner::detail {
namespace {

TEST(WorkerPoolTest, HelpersRunAtMostOnceEachAndNeverAfterTheirTeam) {
  std::atomic<bool> teamGone{false};
  std::atomic<bool> ranLate{false};
  for (int section = 0; section < 300; ++section) {
    std::atomic<std::size_t> runs{0};
    {
      teamGone = false;
      const Helpers team(7, [&] {
        if (teamGone) ranLate = true;
        ++runs;
      });
    }
    teamGone = true;
    EXPECT_LE(runs.load(), 7u);
  }
  // Helpers woken late would run now, into the last section's gone state.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ranLate.load());
}

TEST(WorkerPoolTest, AHelperStartsWhenEveryKeptThreadIsBusy) {
  // More helpers than any search here keeps, all held until the last one
  // below runs: it needs a thread of its own, not a queue behind them.
  constexpr std::size_t kHeld = 48;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t holding = 0;
  bool released = false;
  const auto waitFor = [&](const auto& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), done);
  };
  {
    const Helpers held(kHeld, [&] {
      std::unique_lock lock(mutex);
      ++holding;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    });
    ASSERT_TRUE(held.started());
    const bool allHeld = waitFor([&] { return holding == kHeld; });
    {
      const Helpers releasing(1, [&] {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
      });
      EXPECT_TRUE(waitFor([&] { return released; }));
    }
    {
      const std::lock_guard lock(mutex);
      released = true;  // lets the held ones go, whatever happened above
    }
    changed.notify_all();
    EXPECT_TRUE(allHeld);
  }
}

TEST(WorkerPoolTest, AForkedChildSearchesOnThreadsOfItsOwn) {
  std::string text;
  for (int i = 0; i < 400000; ++i) text += "ab ";  // a few chunks for each thread
  MatchOptions options;
  options.threads = 4;
  const Matcher matcher("ab", options);
  std::size_t expected = 0;
  matcher.forEach(text, [&](const Match&) { ++expected; });  // the parent's threads are kept now
  ASSERT_GT(expected, 0u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a child waiting for its parent's threads ends here
    // forEach's caller only takes what the threads find: without threads
    // of its own it would wait for ever.
    std::size_t seen = 0;
    matcher.forEach(text, [&](const Match&) { ++seen; });
    _exit(seen == expected && matcher.count(text) == expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace gleaner::detail
