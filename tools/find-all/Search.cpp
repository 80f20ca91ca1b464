// A window holds the starts [0, W) and the bytes their matches may need
// after them (maxLength - 1, and one more when a match's end looks at the
// next byte), so every match of those starts lies inside it. A count of a
// window takes away the count of that tail: the tail's own matches are
// exactly the window's matches that start after its starts.
#include "Search.h"
#include "CharacterStart.h"
#include "SettledSearch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace findall {
namespace {

constexpr std::size_t kWindow = std::size_t{16} << 20;
// The most bytes a stream keeps past its final starts; a longer bound is
// searched from a temporary file.
constexpr std::size_t kMaxTail = std::size_t{1} << 20;
// New bytes worth waiting a moment for, so that a fast stream is searched in
// large pieces (on all the threads) and a slow one without delay.
constexpr std::size_t kBatch = std::size_t{4} << 20;
constexpr int kWaitMs = 10;
constexpr int kPipeSize = 1 << 20;

// The bytes a final start needs after it, when matches are bounded.
std::optional<std::size_t> tailOf(const SearchContext& context) {
  const auto maxLength = context.matcher.maxLength();
  if (!maxLength) return std::nullopt;
  // In UTF-8, the character that ends a match is read whole.
  const std::size_t utf8 = context.matcher.options().text == gleaner::TextMode::utf8 ? 3 : 0;
  return *maxLength - 1 + (context.withinLines ? 1 : 0) + context.boundsReach + utf8;
}

void searchStarts(const gleaner::Matcher& matcher, std::string_view view, std::size_t starts,
                  std::uint64_t base, MatchSink& sink) {
  if (!sink.wantsEachMatch()) {
    std::size_t n = matcher.count(view);
    if (view.size() > starts) n -= matcher.count(view.substr(starts));
    sink.addCount(n);
    return;
  }
  matcher.forEach(view, [&](const gleaner::Match& m) {
    if (m.offset >= starts) return false;  // the next window's
    return sink.add(view, base, m);
  });
}

std::uint64_t searchSpooled(const SearchContext& context, int fd, std::string_view head, std::uint64_t base,
                            MatchSink& sink) {
  const auto spooled = Input::spool(fd, head);
  searchMapped(context, *spooled, base, sink);
  return spooled->bytes().size() - head.size();
}

// A stream whose matches may run to any length, where any matches will do:
// the stream is copied to a temporary file as it comes, and what it holds is
// searched whenever it has grown fourfold since the last search, or the
// stream has nothing more ready (the last search's time allowing: a stream
// that trickles is not searched again at every line). The parts' searches
// then cost about half the whole one's. A match found in a part is
// a match of the whole, so the search ends as soon as the part holds enough.
std::uint64_t searchGrowing(const SearchContext& context, int fd, MatchSink& sink) {
  using Clock = std::chrono::steady_clock;
  Spool spool;
  std::unique_ptr<char[]> block(new char[kBatch]);
  std::size_t searched = 0;
  Clock::duration lastSearch{};
  Clock::time_point lastEnd = Clock::now();
  if (fcntl(fd, F_GETPIPE_SZ) > 0) fcntl(fd, F_SETPIPE_SZ, kPipeSize);
  context.out.flush();
  for (bool ended = false; !ended;) {
    std::size_t filled = 0;
    ended = !readAvailable(fd, block.get(), filled, kBatch, true);
    spool.append({block.get(), filled});
    const bool stalled = filled < kBatch;  // the stream had nothing more ready
    const std::size_t size = spool.size();
    if (ended) break;
    if (size < 4 * searched && !(stalled && size > searched && Clock::now() - lastEnd >= 8 * lastSearch))
      continue;
    const auto start = Clock::now();
    const auto part = spool.map();
    const std::string_view text = part->bytes();
    sink.restart();
    // -w and -x read past a match's end: only matches with those bytes in
    // the part count.
    context.matcher.forEach(text, [&](const gleaner::Match& m) {
      if (m.offset + m.length + context.boundsReach > text.size()) return true;
      return sink.add(text, 0, m);
    });
    if (sink.done()) return size;
    searched = size;
    lastEnd = Clock::now();
    lastSearch = lastEnd - start;
  }
  sink.restart();
  const auto whole = spool.map();
  searchMapped(context, *whole, 0, sink);
  return spool.size();
}

}  // namespace

std::uint64_t searchMapped(const SearchContext& context, Input& input, std::uint64_t base, MatchSink& sink) {
  const std::string_view text = input.bytes();
  const std::size_t size = text.size();
  const std::optional<std::size_t> tail = tailOf(context);
  if (size == 0 || context.matcher.maxLength() == 0 || sink.done()) return 0;
  const bool windows = tail && *tail < kWindow;
  const std::size_t step = windows ? kWindow : size;
  const bool utf8 = context.matcher.options().text == gleaner::TextMode::utf8;
  for (std::size_t at = 0; at < size;) {
    std::size_t starts = std::min(step, size - at);
    // The next window starts a character.
    if (utf8 && at + starts < size) starts = characterStart(text, at + starts) - at;
    const std::size_t viewEnd = windows ? std::min(size, at + starts + *tail) : size;
    const std::string_view view = text.substr(at, viewEnd - at);
    context.progress.offset = at;
    searchStarts(context.matcher, view, starts, base + at, sink);
    if (sink.done()) return viewEnd;
    sink.pass(view, base + at, base + at + starts);
    input.release(at + starts);
    at += starts;
  }
  return size;
}

std::uint64_t searchStream(const SearchContext& context, Input& input, MatchSink& sink) {
  const int fd = input.stream();
  const std::optional<std::size_t> tail = tailOf(context);
  if (context.matcher.maxLength() == 0 || sink.done()) return 0;
  const bool windowed = tail && *tail <= kMaxTail;
  const bool byLines = !tail && context.withinLines;  // a line feed ends every match
  if (!windowed && !byLines) {
    if (sink.takesAnyMatches()) return searchGrowing(context, fd, sink);
    if (!sink.printsMatches()) return searchSpooled(context, fd, {}, 0, sink);
    const gleaner::detail::OpenStarts open(context.matcher);
    const StreamPatterns patterns{
        open,
        [&](std::string_view text, const MatchVisit& visit) {
          context.matcher.forEach(text, [&](const gleaner::Match& m) { return visit(m, 0); });
        },
        context.boundsReach + (context.withinLines ? 1 : 0), context.matcher.options().text == gleaner::TextMode::utf8};
    return searchSettled(patterns, fd, context.out, context.progress, sink, false);
  }

  // A larger pipe takes fewer switches between writer and reader.
  if (fcntl(fd, F_GETPIPE_SZ) > 0) fcntl(fd, F_SETPIPE_SZ, kPipeSize);
  // Two buffers: while one is searched, a thread reads what the stream has
  // ready into the other, behind the bytes the first one keeps.
  const std::size_t keep = windowed ? *tail : 0;
  const std::size_t capacity = kWindow + keep;
  std::unique_ptr<char[]> current(new char[capacity]);  // touched only as far as it fills
  std::unique_ptr<char[]> next(new char[capacity]);
  std::uint64_t base = 0;  // the offset of current[0] in the stream
  std::size_t filled = 0;
  context.out.flush();
  bool ended = !readAvailable(fd, current.get(), filled, capacity, true);
  std::uint64_t bytes = filled;
  for (;;) {
    std::size_t starts = filled;  // the final ones
    if (!ended && windowed) {
      starts = filled > keep ? filled - keep : 0;
      // The next buffer starts a character.
      if (context.matcher.options().text == gleaner::TextMode::utf8)
        starts = characterStart({current.get(), filled}, starts);
    } else if (!ended) {
      const void* lf = memrchr(current.get(), '\n', filled);
      starts = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - current.get()) + 1 : 0;
    }
    const std::size_t rest = filled - starts;
    if (!ended && rest == capacity)  // a line longer than the buffer
      return bytes + searchSpooled(context, fd, {current.get(), filled}, base, sink);
    std::size_t nextFilled = rest;
    std::future<bool> reading;  // its destructor waits for it on every way out
    if (!ended) {
      std::memcpy(next.get(), current.get() + starts, rest);
      reading = std::async(std::launch::async, readAvailable, fd, next.get(), std::ref(nextFilled), capacity, false);
    }
    const std::string_view view(current.get(), filled);
    if (starts > 0) {
      searchStarts(context.matcher, view, starts, base, sink);
      if (sink.done()) return bytes;
      context.out.flush();
    }
    if (ended) return bytes;
    sink.pass(view, base, base + starts);
    base += starts;
    ended = !reading.get();
    bytes += nextFilled - rest;
    std::swap(current, next);
    filled = nextFilled;
    if (!ended && filled == rest) {  // nothing was ready: wait for the stream
      context.out.flush();
      ended = !readAvailable(fd, current.get(), filled, capacity, true);
      bytes += filled - rest;
    }
  }
}

bool readAvailable(int fd, char* buffer, std::size_t& filled, std::size_t capacity, bool wait) {
  const std::size_t before = filled;
  for (bool first = wait; filled < capacity; first = false) {
    if (!first) {
      pollfd ready{fd, POLLIN, 0};
      const int moment = filled - before < kBatch ? kWaitMs : 0;
      if (poll(&ready, 1, moment) <= 0) return true;
    }
    const ssize_t got = ::read(fd, buffer + filled, capacity - filled);
    if (got < 0) {
      if (errno == EINTR) {
        first = wait;
        continue;
      }
      throw InputError{std::string("read error: ") + std::strerror(errno)};
    }
    if (got == 0) return false;
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace findall
