// What a Matcher takes from its environment when an option is left at 0: the
// threads from the CPUs the compiling thread may run on, the budget from the
// memory the process may take.
#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

#include "search/MatcherState.h"
#include "gleaner/SystemMemory.h"
#include "gleaner/UGleaner.h"

namespace gleaner {
namespace {

// The threads a Matcher compiled with `options` resolves, compiled on a
// thread that may run on the first `cpus` CPUs of this one's mask only;
// 0 when the mask cannot be narrowed that far.
unsigned threadsUnderMask(int cpus, const MatchOptions& options) {
  unsigned threads = 0;
  std::thread([&] {
    cpu_set_t all, some;
    CPU_ZERO(&some);
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < cpus) return;
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    if (sched_setaffinity(0, sizeof some, &some) != 0) return;
    threads = detail::MatcherAccess::state(Matcher("a*b", options))->threads;
  }).join();
  return threads;
}

TEST(MatcherDefaultsTest, ThreadsZeroTakesTheCpusTheProcessMayRunOn) {
  for (int cpus : {1, 2}) {
    const unsigned threads = threadsUnderMask(cpus, {.threads = 0});
    if (threads == 0) continue;  // fewer CPUs than that
    EXPECT_EQ(threads, static_cast<unsigned>(cpus));
  }
  EXPECT_EQ(threadsUnderMask(1, {.threads = 3}), 3u) << "a number given is taken as it is";
}

TEST(MatcherDefaultsTest, BudgetZeroTakesHalfOfTheMemoryTheProcessMayTake) {
  EXPECT_EQ(detail::MatcherAccess::state(Matcher("a"))->memoryBudget, defaultMemoryLimit());
  EXPECT_EQ(detail::MatcherAccess::state(Matcher("a", {.memoryBudget = 123}))->memoryBudget, 123u);
}

}  // namespace
}  // namespace gleaner
