// What a Matcher takes from its environment when an option is left at 0: the
// threads from the CPUs the compiling thread may run on, the budget from the
// memory the process may take; and the most threads it starts, 4 a CPU.
#include <gtest/gtest.h>

#include <sched.h>

#include <climits>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

TEST(MatcherDefaultsTest, ThreadsAreAtMostFourACpu) {
  struct Row {
    int cpus;
    unsigned asked;
    unsigned taken;
  };
  for (const Row& row : {Row{1, 4, 4}, Row{1, 5, 4}, Row{1, 100000, 4}, Row{1, UINT_MAX, 4}, Row{2, 8, 8},
                         Row{2, 9, 8}}) {
    const unsigned threads = threadsUnderMask(row.cpus, {.threads = row.asked});
    if (threads == 0) continue;  // fewer CPUs than that
    EXPECT_EQ(threads, row.taken) << row.asked << " threads on " << row.cpus << " CPUs";
  }
  const Matcher many("a*b", {.threads = 100000});
  EXPECT_EQ(many.options().threads, 100000u) << "the options as given";
  const auto& state = *detail::MatcherAccess::state(many);
  EXPECT_LE(detail::scheduleFor(state, std::size_t{1} << 40).threads, 4 * availableCpus());
  EXPECT_LE(detail::scheduleFor(state, std::size_t{1} << 40, detail::Delivery::streamed).threads,
            4 * availableCpus());
}

TEST(MatcherDefaultsTest, ThreadsPastTheClampGiveTheSameMatches) {
  // Eight chunks of starts: more than one thread takes part wherever the
  // clamp allows it.
  std::string text(2 << 20, ' ');
  std::minstd_rand random(28);
  for (char& c : text) c = "ab c"[random() % 4];
  const Matcher one("a*[!, ]b", {.threads = 1});
  const Matcher many("a*[!, ]b", {.threads = 100000});
  const std::vector<Match> expected = one.findAll(text);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(many.findAll(text), expected);
  EXPECT_EQ(many.count(text), expected.size());
  std::size_t visited = 0;
  many.forEach(text, [&](const Match& m) { return visited < expected.size() && m == expected[visited++]; });
  EXPECT_EQ(visited, expected.size());
}

TEST(MatcherDefaultsTest, BudgetZeroTakesHalfOfTheMemoryTheProcessMayTake) {
  EXPECT_EQ(detail::MatcherAccess::state(Matcher("a"))->memoryBudget, defaultMemoryLimit());
  EXPECT_EQ(detail::MatcherAccess::state(Matcher("a", {.memoryBudget = 123}))->memoryBudget, 123u);
}

}  // namespace
}  // namespace gleaner
