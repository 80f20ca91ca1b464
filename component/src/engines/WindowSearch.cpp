// Windows are found and searched in one pass while their bytes are at hand.
#include "engines/WindowSearch.h"

#include <algorithm>
#include <memory>

#include "engines/LivePositions.h"
#include "engines/WorkCounter.h"

namespace gleaner::detail {
namespace {

// Hands matches on with their offsets moved from a window to the text.
class Shifted final : public MatchReceiver {
 public:
  Shifted(MatchReceiver& to, std::size_t by) : to_(to), by_(by) {}
  bool onMatches(std::size_t offset, std::size_t first, std::size_t last) override {
    return to_.onMatches(offset + by_, first, last);
  }

 private:
  MatchReceiver& to_;
  std::size_t by_;
};

// Searches the stretches around the occurrences of a literal that every
// match holds; no match lies outside them or across two of them. Each is
// found and searched while its bytes are at hand: small ones by the span
// engine, whose walk is then bounded by their size, larger ones through
// their own live positions.
class Windows final : public PreparedText {
 public:
  using Window = LinearEngine::Window;
  static constexpr std::size_t kSmall = 256;

  Windows(const LinearEngine& engine, const SpanEngine& span, std::string_view text)
      : engine_(engine), span_(span), text_(text) {}

  void run(MatchReceiver& receiver, StartRange starts) const override {
    // A match that starts at or after starts.begin holds only occurrences
    // from there on.
    LinearEngine::WindowScanner scanner(engine_, text_, starts.begin);
    std::unique_ptr<LivePositions> live;
    SpanEngine::Scratch scratch;
    for (Window at; scanner.next(at) && at.begin < starts.end;) {
      GLEANER_WORK(1);
      const std::size_t from = std::max(starts.begin, at.begin);
      const std::size_t to = std::min(starts.end, at.startsEnd);
      if (from >= to) continue;
      const std::string_view window = text_.substr(at.begin, at.end - at.begin);
      const StartRange within{from - at.begin, to - at.begin};
      Shifted shifted(receiver, at.begin);
      bool more = true;
      // Small windows, and any whose live positions would pass the memory
      // cap, go to the span engine.
      if (window.size() <= kSmall || engine_.memoryFor(window.size()) > LinearEngine::kMemoryCap) {
        more = span_.search(window, shifted, within, scratch);
      } else {
        if (!live) live = std::make_unique<LivePositions>(engine_);
        if (live->build(window)) more = live->run(shifted, within);
      }
      if (!more) return;
    }
  }

 private:
  const LinearEngine& engine_;
  const SpanEngine& span_;
  std::string_view text_;
};

}  // namespace

std::unique_ptr<const PreparedText> searchWindows(const LinearEngine& engine, const SpanEngine& span,
                                                  std::string_view text) {
  return std::make_unique<Windows>(engine, span, text);
}

}  // namespace gleaner::detail
