// The work of every engine but the span engine, and of the strategy, follows
// the text and the matches: the inner steps, counted in this build, stay
// within a small multiple of steps x text + matches, at two text sizes, for
// shapes where a walk from every start to the end of the text would be
// quadratic.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "engines/Engine.h"
#include "strategy/EngineTable.h"
#include "scan/WorkCounter.h"
#include "EngineMatches.h"
#include "EngineVariants.h"
#include "SeededRandom.h"
#include "TextShapes.h"

namespace gleaner {
namespace {

using testing::repeatedTo;

struct Shape {
  const char* name;
  std::string pattern;
  std::function<std::string(std::size_t)> text;
};

std::string randomText(std::size_t n, const char* letters, std::uint64_t seed) {
  testing::SeededRandom random(seed);
  const std::size_t count = std::char_traits<char>::length(letters);
  std::string text(n, ' ');
  for (char& c : text) c = letters[random.below(count)];
  return text;
}

// Time stamps and words; "error" on one line in 5, "timeout" in 7.
std::string logLines(std::size_t n) {
  std::string text;
  for (std::size_t line = 0; text.size() < n; ++line) {
    text += "12:" + std::to_string(line % 60) + " served request";
    if (line % 5 == 2) text += " error";
    if (line % 7 == 3) text += " timeout";
    text += "\n";
  }
  text.resize(n);
  return text;
}

using testing::oneB;

std::string shortLines(std::size_t n) { return repeatedTo("ab,cd ef.gh\n", n); }

const std::string kLongLiteral = randomText(163, "ab", 9);

// Work units per (step x byte + match); the engine spends about one to
// three of them, a quadratic walk thousands at these sizes.
constexpr std::uint64_t kBound = 8;

TEST(WorkBoundTest, WorkFollowsTextAndMatches) {
  const Shape shapes[] = {
      {"a*b over a run of a", "a*b", [](std::size_t n) { return std::string(n, 'a'); }},
      {"a*bb over abab", "a*bb", [](std::size_t n) { return repeatedTo("ab", n); }},
      {"*b over a run of a", "*b", [](std::size_t n) { return std::string(n, 'a'); }},
      {"*b with one b at the end", "*b", [](std::size_t n) { return std::string(n - 1, 'a') + "b"; }},
      {"x*y with rare y", "x*y", [](std::size_t n) { return repeatedTo(std::string(200, 'x') + "y", n); }},
      {"?*[x]y over x with one y", "?*[x]y", [](std::size_t n) { return std::string(n - 1, 'x') + "y"; }},
      {"two unlike stars then d", "*[a,b]*[a,c]d", [](std::size_t n) { return std::string(n - 1, 'a') + "d"; }},
      {"runs that end nowhere", "?[a]*[a,b]c", [](std::size_t n) { return repeatedTo("ab", n - 1) + "c"; }},
      {"fixed run of a set", "*[$40,a]b", [](std::size_t n) { return repeatedTo(std::string(50, 'a') + "b", n); }},
      {"tags", "<*>", [](std::size_t n) { return repeatedTo("<p>ab</p> ", n); }},
      {"every stretch", "*", [](std::size_t n) { return std::string(n / 16, 'q'); }},
      {"a literal everywhere, the other nowhere", "a*[!, ]b",
       [](std::size_t n) { return std::string(n, 'b'); }},
      {"windows that run back to the start", "*[!, ]meta",
       [](std::size_t n) { return repeatedTo("xmeta", n); }},
      // Under the tunings of a few bytes a chunk, runs that every chunk's
      // occurrences share: scanned over and over, one chunk after another,
      // where a chunk's scans are not bounded by its neighbours.
      {"a run to the end shared by every chunk", "meta*[!,>]>", [](std::size_t n) { return repeatedTo("meta", n); }},
      {"a run back to the start shared by every chunk", "<*[!, ]meta", [](std::size_t n) { return "<" + repeatedTo("meta", n - 1); }},
      {"error*timeout over a log", "error*timeout", logLines},
      {"a required literal everywhere, the other once", "ee*zq",
       [](std::size_t n) {
         std::string text = randomText(n, "abcd", 3);
         for (std::size_t p = 64; p + 2 < n; p += 64) text.replace(p, 2, "zq");
         text.replace(100, 2, "ee");
         return text;
       }},
      {"a 163-byte literal over random a and b", kLongLiteral.c_str(),
       [](std::size_t n) {
         std::string text = randomText(n, "ab", 4);
         text.replace(n / 3, kLongLiteral.size(), kLongLiteral);
         return text;
       }},
      {"literals around two stars over mostly a", "bbbaba*b*[!,b]bbbaba",
       [](std::size_t n) {
         std::string text = randomText(n, "aaaaaaaaaaaaaaaaaaab", 5);
         text.replace(n / 2, 6, "bbbaba");
         return text;
       }},
      {"a, 30 of ?, b", "a??????????????????????????????b", oneB},
      {"a, 62 of ?, b", "a" + std::string(62, '?') + "b", oneB},
      {"a, 63 of ?, b", "a" + std::string(63, '?') + "b", oneB},
      {"a, 200 of ?, b", "a" + std::string(200, '?') + "b", oneB},
      {"a run to the end of the line, then one byte", "?*[!,#10]", shortLines},
  };
  for (const testing::EngineVariant& variant : testing::engineVariants()) {
    if (variant.kind == detail::EngineKind::span) continue;  // walks each start to the end
    for (const Shape& shape : shapes) {
      for (std::size_t size : {std::size_t{4096}, std::size_t{16384}}) {
        SCOPED_TRACE(std::string(variant.name) + ": " + shape.name + ", " + std::to_string(size) + " bytes");
        const auto plan = detail::planPattern(shape.pattern, CaseMode::exact);
        const auto engine = testing::makeEngine(plan, variant);
        const std::string text = shape.text(size);
        testing::MatchCounter counter;
        detail::workCounter() = 0;
        engine->run(text, counter);
        const std::uint64_t work = detail::workCounter();
        const std::uint64_t allowed =
            kBound * (plan->steps.size() * (text.size() + 1) + counter.matches) + 64;
        EXPECT_LE(work, allowed) << counter.matches << " matches";
      }
    }
  }
}

// The counter is each thread's own: a search on another thread leaves this
// thread's count alone, and counts there what it counts here.
TEST(WorkBoundTest, TheWorkCounterIsEachThreadsOwn) {
  const auto engine = detail::makeEngine(detail::planPattern("a*b", CaseMode::exact), detail::EngineKind::live);
  const std::string text = repeatedTo("ab", 4096);
  const auto work = [&] {
    const std::uint64_t before = detail::workCounter();
    testing::MatchCounter counter;
    engine->run(text, counter);
    return detail::workCounter() - before;
  };
  const std::uint64_t here = work();
  ASSERT_GT(here, 0u);
  const std::uint64_t before = detail::workCounter();
  std::uint64_t there = 0;
  std::thread([&] { there = work(); }).join();
  EXPECT_EQ(detail::workCounter(), before);
  EXPECT_EQ(there, here);
}

}  // namespace
}  // namespace gleaner
