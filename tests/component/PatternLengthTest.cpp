// A pattern too long for 32-bit positions is refused before anything is
// copied or folded: the pattern is a view over an untouched mapping of
// gigabytes, and this program's operator new refuses every large request,
// so a copy made first fails the test fast instead of filling the memory.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

#include "plan/SearchPlan.h"
#include "gleaner/UGleaner.h"

namespace {

constexpr std::size_t kLargeRequest = std::size_t{1} << 20;
std::atomic<std::size_t> largestRefused{0};

void* allocate(std::size_t size, std::size_t alignment) {
  if (size >= kLargeRequest) {
    std::size_t seen = largestRefused.load();
    while (seen < size && !largestRefused.compare_exchange_weak(seen, size)) {
    }
    throw std::bad_alloc();
  }
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size ? size : 1)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace gleaner {
namespace {

// Address space only: the pages are never touched, so they cost no memory.
class LongPatternTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kMapped = (std::size_t{1} << 32) + 4096;

  void SetUp() override {
    bytes_ = mmap(nullptr, kMapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(bytes_, MAP_FAILED);
    largestRefused = 0;
  }
  void TearDown() override { munmap(bytes_, kMapped); }

  std::string_view pattern(std::size_t size) const {
    return {static_cast<const char*>(bytes_), size};
  }

  template <class Compile>
  void expectRefused(std::size_t size, Compile compile) {
    SCOPED_TRACE(size);
    try {
      compile(pattern(size));
      ADD_FAILURE() << "a pattern of " << size << " bytes was taken";
    } catch (const EGleaner& e) {
      EXPECT_STREQ(e.what(), "TPatternPart.create: invalid pattern");
      EXPECT_EQ(e.reason(), "pattern too long");
      EXPECT_EQ(e.offset(), 0);
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << "memory was asked for first";
    }
    EXPECT_EQ(largestRefused.load(), 0u) << "a request of " << largestRefused.load() << " bytes";
  }

  void* bytes_ = nullptr;
};

// 2^31 - 1 is the first length refused; 2^32 + 5 would pass a check that
// cuts the length to 32 bits first.
constexpr std::size_t kTooLong[] = {2147483647, 2147483648, (std::size_t{1} << 32) + 5};

TEST_F(LongPatternTest, TheMatcherRefusesItBeforeCopyingOrFolding) {
  for (const std::size_t size : kTooLong)
    for (const CaseMode mode : {CaseMode::exact, CaseMode::latin1, CaseMode::ascii})
      expectRefused(size, [&](std::string_view p) { Matcher matcher(p, {.caseMode = mode}); });
}

TEST_F(LongPatternTest, TheOneOffSearchAndThePlanRefuseItToo) {
  for (const std::size_t size : kTooLong) {
    expectRefused(size, [](std::string_view p) { (void)findAll("abc", p, false); });
    expectRefused(size, [](std::string_view p) { (void)detail::planPattern(p, CaseMode::latin1); });
  }
}

}  // namespace
}  // namespace gleaner
