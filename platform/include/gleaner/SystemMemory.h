// What the process may use of the machine: its memory, the container's
// memory limit, and the CPUs it may run on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

namespace gleaner {

// Bytes of physical memory (MemTotal of /proc/meminfo, else sysconf), read
// once per process; 0 when the system does not tell.
std::size_t physicalMemory() noexcept;

// The memory the process may take: the lower of physicalMemory() and the
// limit of its control group (cgroup v2 memory.max, v1
// memory.limit_in_bytes, on its own group and every group above it) where
// one is set. Read once per process; 0 when the system does not tell.
std::size_t availableMemory() noexcept;

// The default memory budget of a search: half of availableMemory(), or the
// largest std::size_t when the system does not tell.
std::size_t defaultMemoryLimit() noexcept;

// The CPUs the calling thread may run on (sched_getaffinity: taskset and
// cpusets narrow it), at least 1.
unsigned availableCpus() noexcept;

// The same readings from a tree shaped like the system's own under `root`
// ("/" for the real one): root/proc/meminfo, root/proc/self/cgroup and the
// groups under root/sys/fs/cgroup. Not cached, for tests and tools that
// look at a copy of another machine's files.
namespace system_files {
// MemTotal of root/proc/meminfo in bytes; nullopt when it cannot be read.
std::optional<std::size_t> physicalMemory(const std::filesystem::path& root) noexcept;
// The lowest memory limit set on the process's control group or a group
// above it; nullopt when none is set or the files cannot be read.
std::optional<std::size_t> cgroupMemoryLimit(const std::filesystem::path& root) noexcept;
// The lower of the two that are known; nullopt when neither is.
std::optional<std::size_t> availableMemory(const std::filesystem::path& root) noexcept;
// Half of availableMemory(root); the largest std::size_t when unknown.
std::size_t defaultMemoryLimit(const std::filesystem::path& root) noexcept;
}  // namespace system_files

}  // namespace gleaner
