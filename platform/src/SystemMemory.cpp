// The memory and the CPUs the process may use. A budget below the memory
// keeps a search from growing until the system kills the process (Linux
// overcommits, so std::bad_alloc would come too late or never); in a
// container that memory is the container's limit, not the machine's.
#include "gleaner/SystemMemory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include <sched.h>
#include <unistd.h>

namespace gleaner {
namespace {

std::optional<std::size_t> parseNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

std::optional<std::string> firstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// A limit file holds a number of bytes, or "max" (v2) when none is set; v1
// writes "none" as the largest page-aligned signed value, so anything that
// large is no limit either.
std::optional<std::size_t> readLimit(const std::filesystem::path& file) {
  const std::optional<std::string> line = firstLine(file);
  if (!line) return std::nullopt;
  const std::optional<std::size_t> bytes = parseNumber(*line);
  if (!bytes || *bytes >= (std::size_t{1} << 62)) return std::nullopt;
  return bytes;
}

// Where the process's memory controller sits: its hierarchy's folder, the
// group's path inside it, and the name of the limit file there.
struct MemoryGroup {
  std::filesystem::path hierarchy;
  std::string path;
  const char* limitFile = nullptr;
};

bool listsMemory(std::string_view controllers) {
  while (!controllers.empty()) {
    const std::size_t comma = controllers.find(',');
    if (controllers.substr(0, comma) == "memory") return true;
    if (comma == std::string_view::npos) break;
    controllers.remove_prefix(comma + 1);
  }
  return false;
}

// Lines of /proc/self/cgroup are "id:controllers:path"; a v1 hierarchy that
// lists "memory" wins over the v2 line "0::path", as in a hybrid layout.
std::optional<MemoryGroup> memoryGroup(const std::filesystem::path& root) {
  std::ifstream in(root / "proc/self/cgroup");
  std::optional<MemoryGroup> unified;
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view view(line);
    const std::string_view id = view.substr(0, first);
    const std::string_view controllers = view.substr(first + 1, second - first - 1);
    const std::string path(view.substr(second + 1));
    if (listsMemory(controllers))
      return MemoryGroup{root / "sys/fs/cgroup/memory", path, "memory.limit_in_bytes"};
    if (id == "0" && controllers.empty())
      unified = MemoryGroup{root / "sys/fs/cgroup", path, "memory.max"};
  }
  return unified;
}

std::optional<std::size_t> lowerOf(std::optional<std::size_t> a, std::optional<std::size_t> b) {
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

// Half of what the process may take, leaving the rest to the text, the
// working memory and everything else the process holds.
std::size_t budgetOf(std::optional<std::size_t> available) {
  return available ? *available / 2 : std::numeric_limits<std::size_t>::max();
}

}  // namespace

namespace system_files {

std::optional<std::size_t> physicalMemory(const std::filesystem::path& root) noexcept try {
  std::ifstream in(root / "proc/meminfo");
  constexpr std::string_view kTotal = "MemTotal:";
  for (std::string line; std::getline(in, line);) {
    if (!std::string_view(line).starts_with(kTotal)) continue;
    const std::optional<std::size_t> kib = parseNumber(std::string_view(line).substr(kTotal.size()));
    if (!kib || *kib == 0 || *kib > std::numeric_limits<std::size_t>::max() / 1024) return std::nullopt;
    return *kib * 1024;
  }
  return std::nullopt;
} catch (...) {
  return std::nullopt;
}

std::optional<std::size_t> cgroupMemoryLimit(const std::filesystem::path& root) noexcept try {
  const std::optional<MemoryGroup> group = memoryGroup(root);
  if (!group) return std::nullopt;
  // A group may take no more than any group above it allows, so the
  // lowest limit on the way up to the hierarchy's root is the one that holds.
  std::optional<std::size_t> lowest;
  std::filesystem::path path = std::filesystem::path(group->path).relative_path();
  for (;;) {
    if (const std::optional<std::size_t> limit = readLimit(group->hierarchy / path / group->limitFile))
      lowest = lowest ? std::min(*lowest, *limit) : *limit;
    if (path.empty()) break;
    path = path.parent_path();
  }
  return lowest;
} catch (...) {
  return std::nullopt;
}

std::optional<std::size_t> availableMemory(const std::filesystem::path& root) noexcept {
  return lowerOf(physicalMemory(root), cgroupMemoryLimit(root));
}

std::size_t defaultMemoryLimit(const std::filesystem::path& root) noexcept {
  return budgetOf(availableMemory(root));
}

}  // namespace system_files

std::size_t physicalMemory() noexcept {
  static const std::size_t bytes = [] {
    if (const std::optional<std::size_t> total = system_files::physicalMemory("/")) return *total;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::size_t{0};
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
  }();
  return bytes;
}

std::size_t availableMemory() noexcept {
  static const std::size_t bytes = [] {
    const std::size_t physical = physicalMemory();
    return lowerOf(physical ? std::optional(physical) : std::nullopt,
                   system_files::cgroupMemoryLimit("/"))
        .value_or(0);
  }();
  return bytes;
}

std::size_t defaultMemoryLimit() noexcept {
  const std::size_t bytes = availableMemory();
  return budgetOf(bytes ? std::optional(bytes) : std::nullopt);
}

unsigned availableCpus() noexcept {
  // The set grows until it holds every CPU the kernel knows of.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 22); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const bool read = sched_getaffinity(0, size, set) == 0;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<unsigned>(std::max(count, 1));
    if (errno != EINVAL) break;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

}  // namespace gleaner
