// What a progress callback throws ends the search it reports on and passes
// out of it as it was thrown, from every entry point, on one thread and on
// several; the Matcher searches on afterwards as before.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "gleaner/UGleaner.h"

namespace gleaner {
namespace {

struct ProgressFailed : std::runtime_error {
  ProgressFailed() : std::runtime_error("progress failed") {}
};

using Search = std::function<void(const Matcher&, const std::string&)>;

const struct {
  const char* name;
  Search search;
} kEntryPoints[] = {
    {"count", [](const Matcher& m, const std::string& t) { (void)m.count(t); }},
    {"findAll", [](const Matcher& m, const std::string& t) { (void)m.findAll(t); }},
    {"forEach", [](const Matcher& m, const std::string& t) { m.forEach(t, [](Match) {}); }},
    {"matches", [](const Matcher& m, const std::string& t) {
       for (const Match& match : m.matches(t)) (void)match;
     }},
};

TEST(MatcherCallbacksTest, AnExceptionOfTheProgressCallbackLeavesTheSearch) {
  // Large enough for several threads and several reports; no byte but "a",
  // so the callback is the only way out before the end.
  const std::string text(3 << 20, 'a');
  for (const unsigned threads : {1u, 4u})
    for (const auto& entry : kEntryPoints) {
      SCOPED_TRACE(std::string(entry.name) + " on " + std::to_string(threads) + " threads");
      bool armed = true;
      std::size_t calls = 0;
      const Matcher matcher("?[!,a]", {.threads = threads, .progress = [&](std::size_t) {
                                     ++calls;
                                     if (armed) throw ProgressFailed();
                                   }});
      try {
        entry.search(matcher, text);
        EXPECT_EQ(calls, 0u) << "the callback's exception was lost";
      } catch (const ProgressFailed&) {
        EXPECT_EQ(calls, 1u) << "the search went on after its callback failed";
      }
      // With helper threads the callback runs only where the calling thread
      // searches a chunk itself; alone, it searches every chunk.
      if (threads == 1) {
        EXPECT_EQ(calls, 1u);
      }
      armed = false;
      EXPECT_NO_THROW(entry.search(matcher, text));
    }
}

}  // namespace
}  // namespace gleaner
