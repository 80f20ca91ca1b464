// Time is wall-clock from spawn to exit; memory is the child's peak resident
// size as wait4 reports it. Each row is the best of a few runs, and a run
// past its cap is killed.
#include "FindAllBench.h"
#include "CappedRun.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchInputs.h"
#include "SetPatterns.h"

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

// What the measuring process writes to its fd 3 once find-all has ended.
struct Measured {
  double seconds = 0;
  long maxrssKiB = 0;
  int status = 0;
};

constexpr int kReportFd = 3;

// Runs `program` (find-all unless said) with `args` through the measuring
// process (this program, started again); with `pipeFrom`, the file's bytes
// are written to its standard input through a pipe, else standard input is
// /dev/null.
std::optional<ProcessRun> spawnFindAll(const std::vector<std::string>& args, const fs::path* pipeFrom,
                                       double capSeconds, std::string& why,
                                       const char* program = GLEANER_BENCH_FIND_ALL) {
  const fs::path outPath = fs::temp_directory_path() / ("gleaner-bench-" + std::to_string(getpid()) + "-out");
  int input[2] = {-1, -1};
  int report[2] = {-1, -1};
  // Close-on-exec everywhere: the children keep only what is duplicated
  // onto 0, 1 and 3, so that the end of the input is seen.
  if ((pipeFrom && pipe2(input, O_CLOEXEC) != 0) || pipe2(report, O_CLOEXEC) != 0) {
    why = "no pipe";
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeFrom)
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, report[1], kReportFd);
  // A group of its own, so that a kill past the cap reaches find-all too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<std::string> words = {"gleaner-bench", kMeasureChild, program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int failed = posix_spawn(&child, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(report[1]);
  if (pipeFrom) close(input[0]);
  if (failed) {
    if (pipeFrom) close(input[1]);
    close(report[0]);
    why = "cannot start find-all";
    return std::nullopt;
  }
  std::jthread feeder;
  if (pipeFrom) {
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
  // Kills the group once it runs past the cap.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool killed = false;
  std::jthread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, std::chrono::duration<double>(capSeconds), [&] { return done; })) {
      killed = true;
      kill(-child, SIGKILL);
    }
  });
  Measured measured;
  std::size_t got = 0;
  while (got < sizeof measured) {
    const ssize_t n = read(report[0], reinterpret_cast<char*>(&measured) + got, sizeof measured - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_one();
  watchdog.join();
  if (feeder.joinable()) feeder.join();

  ProcessRun run{measured.seconds, static_cast<double>(measured.maxrssKiB) / 1024, {}};
  {
    std::ifstream out(outPath);
    std::getline(out, run.output);
  }
  std::error_code ignored;
  fs::remove(outPath, ignored);
  if (killed) {
    why = overCap(capSeconds);
    return std::nullopt;
  }
  if (got < sizeof measured) {
    why = "find-all could not be measured";
    return std::nullopt;
  }
  if (!WIFEXITED(measured.status) || WEXITSTATUS(measured.status) > 1) {
    why = "find-all failed (status " + std::to_string(measured.status) + ")";
    return std::nullopt;
  }
  return run;
}

void timeFindAll(benchmark::State& state, BenchFile& file, const std::vector<std::string>& options, bool piped,
                 double capSeconds, int repeats, const char* program = GLEANER_BENCH_FIND_ALL) {
  const fs::path& path = file.path();
  std::vector<std::string> args = options;
  if (!piped) args.push_back(path.string());
  for (auto _ : state) {
    std::optional<ProcessRun> best;
    // A run that took a third of the cap is not repeated.
    for (int run = 0; run < repeats && !(best && best->seconds > capSeconds / 3); ++run) {
      std::string why;
      auto result = spawnFindAll(args, piped ? &path : nullptr, capSeconds, why, program);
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

// 512 MiB of words (eight times the same 64 MiB), and 1,000 patterns drawn
// from their vocabulary: one a line as find-all reads them, and as the
// regexes of grep and ripgrep.
BenchFile& wordsFile() {
  static BenchFile file("words.txt", [](std::ofstream& out) {
    const std::string words = vocabularyText(64 * kMiB);
    for (int copy = 0; copy < 8; ++copy) out.write(words.data(), static_cast<std::streamsize>(words.size()));
  });
  return file;
}

constexpr std::size_t kFilePatterns = 1000;

BenchFile& patternsFile() {
  static BenchFile file("patterns.txt", [](std::ofstream& out) {
    for (const std::string& pattern : setPatterns(kFilePatterns)) out << pattern << '\n';
  });
  return file;
}

BenchFile& regexesFile() {
  static BenchFile file("regexes.txt", [](std::ofstream& out) {
    for (const std::string& pattern : setPatterns(kFilePatterns)) out << lineRegex(pattern) << '\n';
  });
  return file;
}

// Whether `program` is a file that can be run in a folder of PATH.
bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', at), folders.size());
    const fs::path candidate = fs::path(folders.substr(at, end - at)) / program;
    if (end > at && access(candidate.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

void add(const std::string& name, std::function<void(benchmark::State&)> body) {
  benchmark::RegisterBenchmark(name.c_str(), [body = std::move(body)](benchmark::State& s) { body(s); })
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

// The peak resident size that wait4 reports for a process includes that of
// the process it was started from, and this program holds large texts: so
// find-all is started by a fresh, small copy of this program, which waits
// for it and reports its time, peak and exit status.
int measureChild(char** command) {
  pid_t child = -1;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&child, command[0], nullptr, nullptr, command, environ) != 0) return 127;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) return 127;
  const Measured measured{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                          usage.ru_maxrss, status};
  return write(kReportFd, &measured, sizeof measured) == sizeof measured ? 0 : 1;
}

void registerFindAll() {
  for (const char* jobs : {"-j1", "-j8"})
    add(std::string("find-all/html 512MiB -c -i meta/") + jobs, [jobs](benchmark::State& s) {
      timeFindAll(s, htmlFile(), {"-c", "-i", jobs, kMetaPattern}, false, 60, 3);
      if (std::string(jobs) == "-j8") htmlFile().drop();
    });
  // Early answers: the log's first match of either pattern ends in its first
  // 100 KiB, so each of these reads about that much, against a count that
  // reads the whole file. "head" is find-all's listing read by head -n 1,
  // through sh (the file its $1).
  add("find-all/log 1GiB -c error/-j1", [](benchmark::State& s) {
    timeFindAll(s, logFile(), {"-j1", "-c", "error"}, false, 60, 3);
  });
  for (const char* pattern : {"error*timeout", "error*[!,#10]timeout"})
    for (const char* how : {"-q", "-l", "-m 1", "head"})
      add(std::string("find-all/log 1GiB early ") + pattern + "/" + how, [pattern, how](benchmark::State& s) {
        const std::string mode = how;
        if (mode == "head") {
          const std::string line = std::string("exec \"$0\" -j1 '") + pattern + "' \"$1\" | head -n 1";
          timeFindAll(s, logFile(), {"-c", line, GLEANER_BENCH_FIND_ALL}, false, 60, 3, "/bin/sh");
          return;
        }
        std::vector<std::string> args = {"-j1"};
        if (mode == "-m 1") args.insert(args.end(), {"-m", "1"});
        else args.push_back(mode);
        args.push_back(pattern);
        timeFindAll(s, logFile(), args, false, 60, 3);
      });
  // A set of patterns beside grep and ripgrep, which count the lines that
  // match rather than the matches, all three reading bytes: grep and rg in
  // the C locale (env finds them on PATH), find-all with --bytes, since it
  // follows the locale the bench runs in.
  const std::string words = "find-all/words 512MiB -c -f " + std::to_string(kFilePatterns) + " patterns/";
  for (const char* jobs : {"-j1", "-j8"})
    add(words + jobs, [jobs](benchmark::State& s) {
      timeFindAll(s, wordsFile(), {"--bytes", "-c", jobs, "-f", patternsFile().path().string()}, false, 60, 2);
    });
  for (const char* program : {"grep", "rg"})
    add(words + program + " (lines)", [program](benchmark::State& s) {
      if (onPath(program))
        timeFindAll(s, wordsFile(), {"LC_ALL=C", program, "-c", "-f", regexesFile().path().string()}, false, 60,
                    2, "/usr/bin/env");
      else
        s.SkipWithError((std::string(program) + " is not installed").c_str());
      if (std::string(program) == "rg") {
        wordsFile().drop();
        patternsFile().drop();
        regexesFile().drop();
      }
    });
  // A pattern whose matches have a bounded length, so a stream needs only a
  // window of it; the same file mapped is the time to keep up with.
  for (const char* how : {"file", "pipe"})
    add(std::string("find-all/log 1GiB -c err?r/") + how, [how](benchmark::State& s) {
      timeFindAll(s, logFile(), {"-c", "err?r"}, std::string(how) == "pipe", 60, 2);
    });
  // The pipe's own floor: the same bytes through the same pipe into wc -c,
  // which only counts them.
  add("find-all/log 1GiB -c err?r/pipe-floor", [](benchmark::State& s) {
    timeFindAll(s, logFile(), {"-c"}, true, 60, 2, "/usr/bin/wc");
    logFile().drop();
  });
}

}  // namespace gleaner::bench
