// Each search covers the starts from `from` (the earliest start that was
// open, or the first not searched) to the end of what has come. A start
// before the earliest one open has all its matches in what has come; the
// earliest open start's matches that end there come before every match of
// a later start; so those go out, and the rest waits for more bytes.
// A search runs once the bytes new to it are three times those it searches
// again (a stuck open start costs about twice one search in all), or when
// the stream has nothing ready and the time since the last search allows.
#include "SettledSearch.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <tuple>

#include "CharacterStart.h"
#include "Input.h"

namespace findall {
namespace {

constexpr std::size_t kBatch = std::size_t{4} << 20;
// The first reads are small, so that a match near the start of a fast
// stream is found without reading and keeping megabytes first.
constexpr std::size_t kFirstBatch = std::size_t{64} << 10;
constexpr int kPipeSize = 1 << 20;

// Where the matches that are final end at the latest: `reach` bytes before
// the end, and before a UTF-8 sequence that the end cuts.
std::size_t settledEnd(std::string_view text, std::size_t reach, bool utf8) {
  std::size_t end = text.size() - std::min(text.size(), reach);
  if (!utf8) return end;
  for (std::size_t i = text.size(); i-- > 0 && i + 4 > text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) break;
    if (c < 0xc0) continue;  // a continuation byte
    const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
    if (i + length > text.size()) end = std::min(end, i);
    break;
  }
  return end;
}

}  // namespace

std::uint64_t searchSettled(const StreamPatterns& patterns, int fd, Output& out, ProgressBase& progress,
                            MatchSink& sink, bool anyOrder) {
  using Clock = std::chrono::steady_clock;
  if (sink.done()) return 0;
  Spool spool;
  std::unique_ptr<char[]> block(new char[kBatch]);
  std::size_t from = 0;                // the stream offset the next search starts at
  std::size_t searchedTo = 0;          // where the last search's text ended
  bool openForGood = false;            // the start at `from` can never close
  std::optional<std::tuple<std::size_t, std::size_t, std::size_t>> handed;  // the last match handed on
  Clock::duration lastSearch{};
  Clock::time_point lastEnd = Clock::now();
  if (fcntl(fd, F_GETPIPE_SZ) > 0) fcntl(fd, F_SETPIPE_SZ, kPipeSize);
  out.flush();
  for (std::size_t batch = kFirstBatch;; batch = std::min(kBatch, 2 * batch)) {
    std::size_t filled = 0;
    const bool ended = !readAvailable(fd, block.get(), filled, batch, true);
    spool.append({block.get(), filled});
    const std::size_t size = spool.size();
    if (!ended) {
      const bool stalled = filled < batch;  // the stream had nothing more ready
      const std::size_t fresh = size - searchedTo;
      const std::size_t again = searchedTo - std::min(from, searchedTo);
      bool due = fresh > 0 && fresh >= 3 * again;
      if (!due && stalled && fresh > 0) {
        // A stream that trickles is not searched again at every line, but
        // its last bytes are searched even if no more come.
        const auto waited = Clock::now() - lastEnd;
        const auto patience = 8 * lastSearch;
        if (waited >= patience) {
          due = true;
        } else {
          using std::chrono::milliseconds;
          const auto left = std::chrono::duration_cast<milliseconds>(patience - waited).count();
          pollfd ready{fd, POLLIN, 0};
          due = poll(&ready, 1, static_cast<int>(left) + 1) <= 0;  // nothing came meanwhile
        }
      }
      if (!due) continue;
    }
    const auto start = Clock::now();
    const auto part = spool.map(from);
    const std::string_view text = part->bytes();
    // The matches that end by `settled` are matches of the whole stream.
    const std::size_t settled = ended ? text.size() : settledEnd(text, patterns.reach, patterns.utf8);
    std::size_t open = settled;  // the earliest start still open, in `text`
    if (!ended && !anyOrder) {
      if (!openForGood) {
        const auto earliest = patterns.open.earliest(text.substr(0, settled));
        open = earliest.start;
        openForGood = earliest.forGood && open < settled;
      } else {
        open = 0;
      }
    }
    // The next search starts at `open`: in UTF-8, at the start of its
    // character (any earlier start is as good, all before `open` being closed).
    if (patterns.utf8) open = characterStart(text, open);
    if (anyOrder) sink.restart();
    progress.offset = from;
    patterns.forEach(text, [&](const gleaner::Match& m, std::size_t pattern) {
      const bool final = m.offset + m.length <= settled;
      if (anyOrder) return !final || sink.add(text, from, m, pattern);
      if (!final || m.offset > open) return false;  // every match after it waits too
      const auto at = std::make_tuple(from + m.offset, m.length, pattern);
      if (handed && at <= *handed) return true;  // handed on by an earlier search
      handed = at;
      return sink.add(text, from, m, pattern);
    });
    if (sink.done() || ended) return size;
    out.flush();
    if (!anyOrder) {
      // The starts before `open` are done with; the bytes before them go.
      sink.pass(text, from, from + open);
      from += open;
      spool.drop(from);
    }
    searchedTo = size;
    lastEnd = Clock::now();
    lastSearch = lastEnd - start;
  }
}

}  // namespace findall
