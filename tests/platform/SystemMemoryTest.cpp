#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "gleaner/SystemMemory.h"

namespace gleaner {
namespace {

constexpr std::size_t kGiB = std::size_t{1} << 30;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A meminfo of a 16 GiB machine with little of it free: a reading of the
// free or the available memory instead of the total shows at once.
const char* const kMemInfo =
    "MemTotal:       16777216 kB\n"
    "MemFree:         1048576 kB\n"
    "MemAvailable:    2097152 kB\n"
    "Buffers:          524288 kB\n";

struct TreeCase {
  const char* name;
  std::map<std::string, std::string> files;  // path under the root: content
  std::optional<std::size_t> physical;
  std::optional<std::size_t> cgroupLimit;
  std::size_t defaultLimit;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

std::string bytes(std::size_t n) { return std::to_string(n) + "\n"; }

class SystemFilesTest : public ::testing::TestWithParam<TreeCase> {
 protected:
  void SetUp() override {
    std::string folder = (std::filesystem::temp_directory_path() / "gleaner-system-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    root_ = folder;
    for (const auto& [path, content] : GetParam().files) {
      std::filesystem::create_directories((root_ / path).parent_path());
      std::ofstream(root_ / path) << content;
    }
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

TEST_P(SystemFilesTest, ReadsTheMemoryTheProcessMayTake) {
  const TreeCase& c = GetParam();
  EXPECT_EQ(system_files::physicalMemory(root_), c.physical);
  EXPECT_EQ(system_files::cgroupMemoryLimit(root_), c.cgroupLimit);
  EXPECT_EQ(system_files::defaultMemoryLimit(root_), c.defaultLimit);
}

const std::vector<TreeCase> kTrees = {
    {"NoControlGroup", {{"proc/meminfo", kMemInfo}}, 16 * kGiB, std::nullopt, 8 * kGiB},
    {"NothingReadable", {}, std::nullopt, std::nullopt, kNone},
    {"MemInfoWithoutTotal", {{"proc/meminfo", "MemFree: 1048576 kB\n"}}, std::nullopt, std::nullopt, kNone},
    {"V2LimitBelowTheMachine",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "0::/user.slice/app.scope\n"},
      {"sys/fs/cgroup/user.slice/app.scope/memory.max", bytes(kGiB)}},
     16 * kGiB, kGiB, kGiB / 2},
    {"V2LimitAboveTheMachine",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "0::/big\n"},
      {"sys/fs/cgroup/big/memory.max", bytes(32 * kGiB)}},
     16 * kGiB, 32 * kGiB, 8 * kGiB},
    {"V2NoLimitOnTheGroup",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "0::/free\n"},
      {"sys/fs/cgroup/free/memory.max", "max\n"}},
     16 * kGiB, std::nullopt, 8 * kGiB},
    // The group's own "max" does not lift its parent's limit; a lower limit
    // further up holds, wherever it sits.
    {"V2LimitOnAParent",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "0::/a/b/c\n"},
      {"sys/fs/cgroup/a/memory.max", bytes(2 * kGiB)},
      {"sys/fs/cgroup/a/b/memory.max", bytes(3 * kGiB)},
      {"sys/fs/cgroup/a/b/c/memory.max", "max\n"}},
     16 * kGiB, 2 * kGiB, kGiB},
    {"V2LowestOnTheGroupItself",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "0::/a/b\n"},
      {"sys/fs/cgroup/a/memory.max", bytes(3 * kGiB)},
      {"sys/fs/cgroup/a/b/memory.max", bytes(kGiB)}},
     16 * kGiB, kGiB, kGiB / 2},
    // A container with a group namespace sees its own group as "/".
    {"V2ContainerRoot",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "0::/\n"},
      {"sys/fs/cgroup/memory.max", bytes(4 * kGiB)}},
     16 * kGiB, 4 * kGiB, 2 * kGiB},
    {"V1Limit",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "5:cpu,cpuacct:/\n4:memory:/jobs/42\n0::/\n"},
      {"sys/fs/cgroup/memory/jobs/42/memory.limit_in_bytes", bytes(6 * kGiB)}},
     16 * kGiB, 6 * kGiB, 3 * kGiB},
    {"V1MemoryAmongOtherControllers",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "3:blkio,memory:/jobs\n"},
      {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", bytes(kGiB)}},
     16 * kGiB, kGiB, kGiB / 2},
    // v1 writes "no limit" as the largest page-aligned signed value.
    {"V1Unlimited",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "4:memory:/\n"},
      {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
     16 * kGiB, std::nullopt, 8 * kGiB},
    // In a hybrid layout the memory controller is v1's; the unified
    // hierarchy's files are not the process's limit.
    {"HybridTakesTheV1Controller",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "0::/\n4:memory:/jobs\n"},
      {"sys/fs/cgroup/memory.max", bytes(kGiB)},
      {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", bytes(5 * kGiB)}},
     16 * kGiB, 5 * kGiB, 5 * kGiB / 2},
    // A controller named like memory is not memory.
    {"OnlyTheMemoryController",
     {{"proc/meminfo", kMemInfo},
      {"proc/self/cgroup", "7:memory_tiering:/x\n"},
      {"sys/fs/cgroup/memory/x/memory.limit_in_bytes", bytes(kGiB)}},
     16 * kGiB, std::nullopt, 8 * kGiB},
    {"LimitFileMissing",
     {{"proc/meminfo", kMemInfo}, {"proc/self/cgroup", "0::/gone\n"}},
     16 * kGiB, std::nullopt, 8 * kGiB},
    {"LimitWithoutMemInfo",
     {{"proc/self/cgroup", "0::/\n"}, {"sys/fs/cgroup/memory.max", bytes(2 * kGiB)}},
     std::nullopt, 2 * kGiB, kGiB},
};

INSTANTIATE_TEST_SUITE_P(Trees, SystemFilesTest, ::testing::ValuesIn(kTrees),
                         [](const auto& info) { return std::string(info.param.name); });

// The readings the library uses are those of the real tree, once.
TEST(SystemMemoryTest, TheProcessReadsItsOwnTree) {
  if (!system_files::physicalMemory("/")) GTEST_SKIP() << "no /proc/meminfo";
  EXPECT_EQ(physicalMemory(), *system_files::physicalMemory("/"));
  EXPECT_EQ(availableMemory(), *system_files::availableMemory("/"));
  EXPECT_EQ(defaultMemoryLimit(), system_files::defaultMemoryLimit("/"));
}

// The CPUs of the calling thread's mask, counted on a thread of its own so
// that the narrowed mask does not reach the other tests.
unsigned cpusWithMaskOf(std::size_t wanted, std::size_t& granted) {
  unsigned counted = 0;
  std::thread([&] {
    cpu_set_t all, some;
    CPU_ZERO(&all);
    CPU_ZERO(&some);
    if (sched_getaffinity(0, sizeof all, &all) != 0) return;
    granted = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && granted < wanted; ++cpu)
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++granted;
      }
    if (sched_setaffinity(0, sizeof some, &some) != 0) return;
    counted = availableCpus();
  }).join();
  return counted;
}

TEST(SystemMemoryTest, CountsTheCpusTheThreadMayRunOn) {
  for (std::size_t wanted : {1, 2, 3}) {
    std::size_t granted = 0;
    const unsigned counted = cpusWithMaskOf(wanted, granted);
    if (granted < wanted) continue;  // a machine with fewer CPUs
    EXPECT_EQ(counted, wanted);
  }
}

}  // namespace
}  // namespace gleaner
