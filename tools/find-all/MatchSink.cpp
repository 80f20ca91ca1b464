/*
 * Prints the matches of one input as text or JSON, or just counts them, and tells the caller when
 * to stop. The input comes in windows, each with its offset `base`, and pass() has to run before a
 * window's bytes go. It carries over what the next window cannot show: the line count, and the
 * last few bytes, by which a match at that window's start is judged. add() and the bulk counts
 * share one total, but only add() checks it against the limit.
 */
#include "MatchSink.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Escaping.h"

namespace findall {

// Offsets only move forward. In a window "ab\ncd" at base 100, going from 100 to 104 meets the
// line feed at 102, so the line starts at 103 and column(104) is 2.
void LineCounter::advance(std::string_view window, std::uint64_t base, std::uint64_t to) {
  if (to <= at_) return;
  const char* p = window.data() + (at_ - base);
  const char* const end = window.data() + (to - base);
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!lf) break;
    p = static_cast<const char*>(lf) + 1;
    ++line_;
    lineStart_ = base + static_cast<std::uint64_t>(p - window.data());
  }
  at_ = to;
}

MatchSink::MatchSink(const Settings& settings, const MatchBounds& bounds, Output& out, std::string name,
                     std::string label)
    : settings_(settings), bounds_(bounds), out_(out), name_(std::move(name)), label_(std::move(label)) {
  print_ = settings.listing == Listing::matches;
  limit_ = settings.maxCount ? *settings.maxCount : std::numeric_limits<std::uint64_t>::max();
  if (!print_ && settings.listing != Listing::count) limit_ = std::min<std::uint64_t>(limit_, 1);
  // A bulk count will do only when matches are neither printed, judged by their bounds nor
  // limited.
  eachMatch_ = print_ || bounds.active() || limit_ != std::numeric_limits<std::uint64_t>::max();
  done_ = limit_ == 0;
}

bool MatchSink::takesAnyMatches() const noexcept {
  return !print_ && limit_ != std::numeric_limits<std::uint64_t>::max();
}

void MatchSink::restart() noexcept {
  found_ = 0;
  done_ = limit_ == 0;
}

void MatchSink::pass(std::string_view window, std::uint64_t base, std::uint64_t upTo) {
  if (settings_.lineNumbers && print_) lines_.advance(window, base, upTo);
  if (!bounds_.active()) return;
  // The bytes just before upTo: from this window, and from the one before
  // when this one holds fewer.
  const std::size_t end = static_cast<std::size_t>(upTo - base);
  const std::size_t reach = MatchBounds::kReach;
  const std::size_t own = std::min(end, reach);
  // With 4 bytes held and upTo 1 byte into the window, the last 3 stay and 1 is added, so the tail
  // remains one unbroken run of the input.
  const std::size_t kept = std::min(passedTailSize_, reach - own);
  std::memmove(passedTail_, passedTail_ + passedTailSize_ - kept, kept);
  std::memcpy(passedTail_ + kept, window.data() + end - own, own);
  passedTailSize_ = kept + own;
}

void MatchSink::addCounts(const std::vector<std::size_t>& counts) {
  for (std::size_t i = 0; i < counts.size(); ++i) {
    counts_[i] += counts[i];
    found_ += counts[i];
  }
}

bool MatchSink::add(std::string_view window, std::uint64_t base, const gleaner::Match& m, std::size_t pattern) {
  if (done_) return false;
  if (bounds_.active()) {
    // The window reaches kReach bytes past every match that does not end
    // the input; before it lie the bytes kept at the last pass.
    const std::size_t reach = MatchBounds::kReach;
    char before[2 * MatchBounds::kReach];
    const std::size_t own = std::min<std::size_t>(m.offset, reach);
    // A match at offset 1 of a later window takes 1 byte from it and up to 3 from the tail. At
    // base 0 nothing precedes the window, so the tail is left out.
    const std::size_t kept = base > 0 ? std::min(passedTailSize_, reach - own) : 0;
    std::memcpy(before, passedTail_ + passedTailSize_ - kept, kept);
    std::memcpy(before + kept, window.data() + m.offset - own, own);
    if (!bounds_.keeps({before, kept + own}, window.substr(m.offset + m.length, reach))) return true;
  }
  ++found_;
  if (pattern > 0) ++counts_[pattern - 1];
  if (print_) {
    const std::uint64_t at = base + m.offset;
    if (settings_.lineNumbers) lines_.advance(window, base, at);
    const std::string_view bytes = window.substr(m.offset, m.length);
    line_.clear();
    if (settings_.json) {
      line_ += '{';
      appendJsonFile(line_, name_);
      line_ += ",\"position\":" + std::to_string(at + 1) + ",\"length\":" + std::to_string(m.length);
      if (pattern > 0) line_ += ",\"pattern\":" + std::to_string(pattern);
      if (settings_.lineNumbers)
        line_ += ",\"line\":" + std::to_string(lines_.line()) + ",\"column\":" + std::to_string(lines_.column(at));
      line_ += ',';
      appendJsonBytes(line_, "text", "base64", bytes);
      line_ += "}\n";
    } else {
      // Without line numbers, a match at offset 9 with length 3 from pattern 2 reads 10;3;2 after
      // the label.
      line_ += label_;
      if (settings_.lineNumbers)
        line_ += std::to_string(lines_.line()) + ':' + std::to_string(lines_.column(at));
      else
        line_ += std::to_string(at + 1);
      line_ += ';' + std::to_string(m.length);
      if (pattern > 0) line_ += ';' + std::to_string(pattern);
      if (settings_.onlyMatching) {
        line_ += ':';
        if (settings_.raw) line_ += bytes;
        else appendEscaped(line_, bytes);
      }
      line_ += '\n';
    }
    out_.put(line_);
  }
  // The match that reaches the limit is already printed; false only keeps further ones from
  // coming.
  done_ = found_ >= limit_;
  return !done_;
}

}  // namespace findall
