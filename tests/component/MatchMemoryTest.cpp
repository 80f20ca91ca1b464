// The memory findAll takes, counted by a global operator new of this test
// program's own: beside what the search needs anyway (its working memory,
// measured as the peak of count over the same text), only the list and the
// matches it keeps while counting, within the memory budget together.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ErrorOf.h"
#include "gleaner/UGleaner.h"

namespace {

std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

// Each block carries its size in front of it, where the alignment of new
// leaves room.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t live = liveBytes.fetch_add(size) + size;
  for (std::size_t peak = peakBytes.load(); live > peak && !peakBytes.compare_exchange_weak(peak, live);) {
  }
  return static_cast<char*>(block) + kHeader;
}

void release(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - kHeader;
  liveBytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace gleaner {
namespace {

// The most that `search` held at once beyond what was live before it.
template <class Search>
std::size_t peakOf(Search&& search) {
  const std::size_t before = liveBytes.load();
  peakBytes = before;
  search();
  return peakBytes.load() - before;
}

using testing::errorOf;

TEST(MatchMemoryTest, FindAllTakesTheListAndWhatItKeepsWithinTheBudget) {
  constexpr std::size_t kMatches = std::size_t{1} << 18;
  constexpr std::size_t kList = kMatches * sizeof(Match);
  constexpr std::size_t kKeptAtMost = std::size_t{16} << 20;
  // Small allocations of the search beside the engine's: chunk counts,
  // threads, buffers of a few batches.
  constexpr std::size_t kSlack = std::size_t{256} << 10;
  std::string ab;
  for (std::size_t k = 0; k < kMatches / 2; ++k) ab += "ab";  // "a" and "ab" at each "a"
  const struct {
    const char* pattern;
    std::string text;
  } searches[] = {{"a", std::string(kMatches, 'a')}, {"a*[!,a]", ab}};
  for (const auto& s : searches) {
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::string(s.pattern) + ", " + std::to_string(threads) + " threads");
      const std::size_t working = peakOf([&] {
        EXPECT_EQ(Matcher(s.pattern, MatchOptions{.threads = threads}).count(s.text), kMatches);
      });
      // The default budget: the list, and at most 16 MiB kept beside it.
      const std::size_t byDefault = peakOf([&] {
        EXPECT_EQ(Matcher(s.pattern, MatchOptions{.threads = threads}).findAll(s.text).size(), kMatches);
      });
      EXPECT_GE(byDefault, kList);
      EXPECT_LE(byDefault, working + kList + std::min(kList, kKeptAtMost) + kSlack);
      // A budget bounds the list and what is kept together.
      for (const std::size_t budget : {kList, kList - 1, std::size_t{1} << 20, std::size_t{4096}}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        const Matcher matcher(s.pattern, MatchOptions{.memoryBudget = budget, .threads = threads});
        const std::size_t peak = peakOf([&] {
          EXPECT_EQ(errorOf([&] { matcher.findAll(s.text); }),
                    budget < kList ? "Matcher: too many matches" : "");
        });
        EXPECT_LE(peak, working + budget + kSlack);
      }
    }
  }
}

}  // namespace
}  // namespace gleaner
