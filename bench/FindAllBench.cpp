// Time is wall-clock from spawn to exit; memory is the child's peak resident
// size as wait4 reports it. Each row is the best of a few runs, and a run
// past its cap is killed.
#include "FindAllBench.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchInputs.h"

extern char** environ;

namespace gleaner::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = std::size_t{1} << 20;

const char* const kMetaPattern = "<*[ ,#13,#10]meta*[!,>]>";

struct ProcessRun {
  double seconds = 0;
  double peakMiB = 0;
  std::string output;
};

// A file of the run, written on first use and removed when the program ends.
class BenchFile {
 public:
  BenchFile(std::string name, std::function<void(std::ofstream&)> write)
      : name_(std::move(name)), write_(std::move(write)) {}
  ~BenchFile() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove(path_, ignored);
  }
  const fs::path& path() {
    if (path_.empty()) {
      path_ = fs::temp_directory_path() / ("gleaner-bench-" + std::to_string(getpid()) + "-" + name_);
      std::ofstream out(path_, std::ios::binary);
      write_(out);
      if (!out) throw std::runtime_error("cannot write " + path_.string());
    }
    return path_;
  }
  // Removes the file now, once its rows are done.
  void drop() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove(path_, ignored);
    path_.clear();
  }

 private:
  std::string name_;
  std::function<void(std::ofstream&)> write_;
  fs::path path_;
};

// Runs find-all with `args`; with `pipeFrom`, the file's bytes are written to
// its standard input through a pipe, else standard input is /dev/null.
std::optional<ProcessRun> spawnFindAll(const std::vector<std::string>& args, const fs::path* pipeFrom,
                                       double capSeconds, std::string& why) {
  const fs::path outPath = fs::temp_directory_path() / ("gleaner-bench-" + std::to_string(getpid()) + "-out");
  int input[2] = {-1, -1};
  if (pipeFrom && pipe(input) != 0) {
    why = "no pipe";
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeFrom) {
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, input[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  std::string program = GLEANER_BENCH_FIND_ALL;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    if (pipeFrom) {
      close(input[0]);
      close(input[1]);
    }
    why = "cannot start find-all";
    return std::nullopt;
  }
  std::jthread feeder;
  if (pipeFrom) {
    close(input[0]);
    feeder = std::jthread([fd = input[1], path = *pipeFrom] {
      std::ifstream in(path, std::ios::binary);
      std::vector<char> block(kMiB);
      while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        const char* at = block.data();
        for (auto left = static_cast<std::size_t>(in.gcount()); left;) {
          const ssize_t wrote = write(fd, at, left);
          if (wrote <= 0) {
            close(fd);
            return;
          }
          at += wrote;
          left -= static_cast<std::size_t>(wrote);
        }
      }
      close(fd);
    });
  }
  // Kills the child once it runs past the cap.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool killed = false;
  std::jthread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, std::chrono::duration<double>(capSeconds), [&] { return done; })) {
      killed = true;
      kill(child, SIGKILL);
    }
  });
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_one();
  watchdog.join();
  if (feeder.joinable()) feeder.join();

  ProcessRun run{seconds, static_cast<double>(usage.ru_maxrss) / 1024, {}};
  {
    std::ifstream out(outPath);
    std::getline(out, run.output);
  }
  std::error_code ignored;
  fs::remove(outPath, ignored);
  if (killed) {
    char text[32];
    std::snprintf(text, sizeof text, "over %g s", capSeconds);
    why = text;
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    why = "find-all failed (status " + std::to_string(status) + ")";
    return std::nullopt;
  }
  return run;
}

void timeFindAll(benchmark::State& state, BenchFile& file, const std::vector<std::string>& options, bool piped,
                 double capSeconds, int repeats) {
  const fs::path& path = file.path();
  std::vector<std::string> args = options;
  if (!piped) args.push_back(path.string());
  for (auto _ : state) {
    std::optional<ProcessRun> best;
    for (int run = 0; run < repeats; ++run) {
      std::string why;
      auto result = spawnFindAll(args, piped ? &path : nullptr, capSeconds, why);
      if (!result) {
        state.SkipWithError(why.c_str());
        break;
      }
      if (!best || result->seconds < best->seconds) best = result;
    }
    if (!best) break;
    state.SetIterationTime(best->seconds);
    state.counters["peak_MiB"] = best->peakMiB;
    // "-c" prints the count, after the file's name and a colon when it has one.
    const std::size_t colon = best->output.rfind(':');
    state.counters["matches"] =
        std::strtod(best->output.c_str() + (colon == std::string::npos ? 0 : colon + 1), nullptr);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(path)));
}

BenchFile& htmlFile() {
  static BenchFile file("pages.html", [](std::ofstream& out) {
    const std::string page = htmlPage(64 * kMiB);
    for (int copy = 0; copy < 8; ++copy) out.write(page.data(), static_cast<std::streamsize>(page.size()));
  });
  return file;
}

BenchFile& logFile() {
  static BenchFile file("server.log", [](std::ofstream& out) {
    LogText log;
    for (std::size_t written = 0; written < 1024 * kMiB;) {
      const std::string block = log.next(std::min<std::size_t>(64 * kMiB, 1024 * kMiB - written));
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      written += block.size();
    }
  });
  return file;
}

void add(const std::string& name, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), [body = std::move(body)](benchmark::State& s) { body(s); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

void registerFindAll() {
  for (const char* jobs : {"-j1", "-j8"})
    add(std::string("find-all/html 512MiB -c -i meta/") + jobs, [jobs](benchmark::State& s) {
      timeFindAll(s, htmlFile(), {"-c", "-i", jobs, kMetaPattern}, false, 60, 3);
      if (std::string(jobs) == "-j8") htmlFile().drop();
    });
  // A pattern whose matches have a bounded length, so a stream needs only a
  // window of it; the same file mapped is the time to keep up with.
  for (const char* how : {"file", "pipe"})
    add(std::string("find-all/log 1GiB -c err?r/") + how, [how](benchmark::State& s) {
      const bool piped = std::string(how) == "pipe";
      timeFindAll(s, logFile(), {"-c", "err?r"}, piped, 60, 2);
      if (piped) logFile().drop();
    });
}

}  // namespace gleaner::bench
