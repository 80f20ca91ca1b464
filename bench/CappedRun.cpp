// A forked child shares the parent's texts copy-on-write and only reads them,
// so a run costs no copy; its result comes back through a pipe.
#include "CappedRun.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <vector>

namespace gleaner::bench {
namespace {

// Crosses the pipe as raw bytes, so it has to stay plain data: a std::string member would carry a
// pointer that means nothing in the parent. That holds for CappedResult too.
struct Report {
  CappedResult result;
  bool ok = false;
  // Zero-filled, so a message cut to 159 characters still ends in a null.
  char error[160] = {};
};

// The kernel gives these fields in kB after some blanks, which stoull skips, stopping at the unit.
// A missing file or field gives 0.
std::uint64_t statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field))) * 1024;
  return 0;
}

// Twice the last-level cache as sysfs gives it (sysconf's figure can be the
// sum over every core complex), or 64 MiB where it says nothing.
std::vector<unsigned char> cacheSizedBuffer() {
  std::size_t kib = 0;
  // The file holds a figure such as 32768K; reading stops at the K, and that example gives a
  // buffer of 64 MiB.
  std::ifstream("/sys/devices/system/cpu/cpu0/cache/index3/size") >> kib;
  const std::size_t bytes = kib > 0 ? 2 * kib * 1024 : std::size_t{64} << 20;
  return std::vector<unsigned char>(bytes, 1);
}

// A store to every cache line, one by one: memset's large-size path writes
// past the cache and would leave the text in it.
void evictCaches(std::vector<unsigned char>& buffer) {
  static unsigned char round = 0;
  ++round;
  for (std::size_t at = 0; at < buffer.size(); at += 64) buffer[at] = round;
  // Nothing reads the buffer back, so without these two calls the stores could be optimized away.
  benchmark::DoNotOptimize(buffer.data());
  benchmark::ClobberMemory();
}

[[noreturn]] void runChild(int out, const CappedSearch& work, double capSeconds, int repeats) {
  Report report;
  try {
    // Setup and the eviction buffer come before the first memory reading, so neither counts as
    // growth or as search time.
    if (work.setup) work.setup();
    std::vector<unsigned char> evictor;
    if (work.coldCache) evictor = cacheSizedBuffer();
    double spent = 0;
    // Short searches run more often: one busy moment on the machine can
    // double a millisecond, and only the best run counts.
    constexpr double kShortRowSeconds = 0.25;
    constexpr int kMostRuns = 100;
    // With 3 repeats and a cap of 10 s, a search of 100 ms stops after 3 runs, having spent 0.3 s,
    // while one of 1 ms goes on to 100 runs. Past half the cap the repeats stop early, since the
    // parent kills a child that overruns.
    const auto more = [&](int run) {
      if (run == 0) return true;
      if (run < repeats && spent < capSeconds / 2) return true;
      return spent < kShortRowSeconds && run < kMostRuns;
    };
    for (int run = 0; more(run); ++run) {
      if (work.coldCache) evictCaches(evictor);
      std::uint64_t before = 0;
      // Only the first run measures memory: later ones can reuse what the allocator kept and would
      // show too little growth. The write resets the peak, so it has to come before the search.
      if (run == 0) {
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        before = statusBytes("VmRSS:");
      }
      const auto start = std::chrono::steady_clock::now();
      report.result.value = work.search();
      const double seconds = work.timeOfLast
                                 ? work.timeOfLast()
                                 : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (run == 0) {
        const std::uint64_t high = statusBytes("VmHWM:");
        report.result.peakGrowth = high > before ? high - before : 0;
        report.result.seconds = seconds;
      } else if (seconds < report.result.seconds) {
        report.result.seconds = seconds;
      }
      spent += seconds;
    }
    report.ok = true;
  } catch (const std::exception& e) {
    // `ok` stays false here, which tells the parent to take the message instead of the result.
    std::strncpy(report.error, e.what(), sizeof report.error - 1);
  }
  const char* at = reinterpret_cast<const char*>(&report);
  // A write may take only part of the bytes, hence the loop. If it fails, the parent sees a short
  // report.
  for (std::size_t left = sizeof report; left;) {
    const ssize_t wrote = write(out, at, left);
    if (wrote <= 0) break;
    at += wrote;
    left -= static_cast<std::size_t>(wrote);
  }
  // Unlike exit, this runs no exit handlers and flushes no stdio buffers inherited from the
  // parent, whose pending output would otherwise appear twice.
  _exit(0);
}

}  // namespace

// Cores this process may run on, less the one-minute load, rounded down: 8 usable cores at a load
// of 2.3 give 5. An unreadable affinity counts as one core, an unreadable load as none.
double freeCores() {
  cpu_set_t set;
  const int usable = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  double load[1] = {0};
  if (getloadavg(load, 1) != 1) load[0] = 0;
  return std::max(0.0, std::floor(usable - load[0]));
}

std::string overCap(double capSeconds) {
  char text[32];
  std::snprintf(text, sizeof text, "over %g s", capSeconds);
  return text;
}

std::optional<CappedResult> runCapped(const CappedSearch& work, double capSeconds, int repeats,
                                      std::string& why) {
  int fds[2];
  if (pipe(fds) != 0) {
    why = "no pipe";
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    why = "no fork";
    return std::nullopt;
  }
  if (child == 0) {
    close(fds[0]);
    runChild(fds[1], work, capSeconds, repeats);
  }
  // The parent has to drop its own write end, or read() would never report the end of the pipe
  // when the child dies early.
  close(fds[1]);
  Report report;
  std::size_t got = 0;
  // The cap covers all the child does: setup, cache eviction and repeats as well as the searches.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(capSeconds);
  bool late = false;
  while (got < sizeof report) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) == 0) {
      late = true;
      break;
    }
    const ssize_t n = read(fds[0], reinterpret_cast<char*>(&report) + got, sizeof report - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fds[0]);
  // The kill has to come before waitpid, which would otherwise wait for the late child to finish.
  // Waiting in every case leaves no zombie behind.
  if (late) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Tested first, because a late child has also sent too few bytes and would get the wrong reason
  // below.
  if (late) {
    why = overCap(capSeconds);
    return std::nullopt;
  }
  if (got < sizeof report) {
    why = "the child ended without a result";
    return std::nullopt;
  }
  if (!report.ok) {
    why = report.error;
    return std::nullopt;
  }
  return report.result;
}

void timeCapped(benchmark::State& state, const CappedSearch& work, double capSeconds, int repeats,
                const char* what) {
  for (auto _ : state) {
    std::string why;
    const auto result = runCapped(work, capSeconds, repeats, why);
    if (!result) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError(why.c_str());
      break;
    }
    // The child's best run stands in for the iteration's time, so fork and setup stay out of it.
    // This takes effect only for benchmarks registered with UseManualTime.
    state.SetIterationTime(result->seconds);
    state.counters[what] = static_cast<double>(result->value);
    state.counters["peak_MiB"] = static_cast<double>(result->peakGrowth) / (1 << 20);
  }
}

}  // namespace gleaner::bench
