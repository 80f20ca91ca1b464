// The work of every engine but the span engine, and of the strategy, follows
// the text and the matches: the inner steps, counted in this build, stay
// within a small multiple of steps x text + matches, at two text sizes, for
// shapes where a walk from every start to the end of the text would be
// quadratic.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engines/Engine.h"
#include "engines/WorkCounter.h"
#include "EngineVariants.h"
#include "plan/Program.h"

namespace gleaner {
namespace {

struct Shape {
  const char* name;
  const char* pattern;
  std::function<std::string(std::size_t)> text;
};

std::string repeat(const std::string& piece, std::size_t size) {
  std::string text;
  while (text.size() < size) text += piece;
  text.resize(size);
  return text;
}

class Counter final : public detail::MatchReceiver {
 public:
  bool onMatches(std::size_t, std::size_t first, std::size_t last) override {
    matches += last - first + 1;
    return true;
  }
  std::uint64_t matches = 0;
};

// Work units per (step x byte + match); the engine spends about one to
// three of them, a quadratic walk thousands at these sizes.
constexpr std::uint64_t kBound = 8;

TEST(WorkBoundTest, WorkFollowsTextAndMatches) {
  const Shape shapes[] = {
      {"a*b over a run of a", "a*b", [](std::size_t n) { return std::string(n, 'a'); }},
      {"a*bb over abab", "a*bb", [](std::size_t n) { return repeat("ab", n); }},
      {"*b over a run of a", "*b", [](std::size_t n) { return std::string(n, 'a'); }},
      {"*b with one b at the end", "*b", [](std::size_t n) { return std::string(n - 1, 'a') + "b"; }},
      {"x*y with rare y", "x*y", [](std::size_t n) { return repeat(std::string(200, 'x') + "y", n); }},
      {"?*[x]y over x with one y", "?*[x]y", [](std::size_t n) { return std::string(n - 1, 'x') + "y"; }},
      {"two unlike stars then d", "*[a,b]*[a,c]d", [](std::size_t n) { return std::string(n - 1, 'a') + "d"; }},
      {"runs that end nowhere", "?[a]*[a,b]c", [](std::size_t n) { return repeat("ab", n - 1) + "c"; }},
      {"fixed run of a set", "*[$40,a]b", [](std::size_t n) { return repeat(std::string(50, 'a') + "b", n); }},
      {"tags", "<*>", [](std::size_t n) { return repeat("<p>ab</p> ", n); }},
      {"every stretch", "*", [](std::size_t n) { return std::string(n / 16, 'q'); }},
      {"a literal everywhere, the other nowhere", "a*[!, ]b",
       [](std::size_t n) { return std::string(n, 'b'); }},
      {"windows that run back to the start", "*[!, ]meta",
       [](std::size_t n) { return repeat("xmeta", n); }},
  };
  for (const testing::EngineVariant& variant : testing::engineVariants()) {
    if (variant.kind == detail::EngineKind::span) continue;  // walks each start to the end
    for (const Shape& shape : shapes) {
      for (std::size_t size : {std::size_t{4096}, std::size_t{16384}}) {
        SCOPED_TRACE(std::string(variant.name) + ": " + shape.name + ", " + std::to_string(size) + " bytes");
        const auto plan = detail::planPattern(shape.pattern, CaseMode::exact);
        const auto engine = detail::makeEngine(plan, variant.kind, variant.tuning);
        const detail::Program program(*plan);
        const std::string text = shape.text(size);
        Counter counter;
        detail::workCounter() = 0;
        engine->run(text, counter);
        const std::uint64_t work = detail::workCounter();
        const std::uint64_t allowed =
            kBound * (program.steps().size() * (text.size() + 1) + counter.matches) + 64;
        EXPECT_LE(work, allowed) << counter.matches << " matches";
      }
    }
  }
}

}  // namespace
}  // namespace gleaner
