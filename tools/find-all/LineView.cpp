/*
 * Turns the matches in pieces of whole lines into grep-style output, or into a count of selected
 * lines. search() hands matches in order to take(), which keeps a line open while matches fall in
 * it; closing it leads to select() or, with -v, to other(), and the lines between go through
 * gap(). Offsets such as cursor_ and marks_ hold for the current piece only, while line numbers,
 * owed context and the limit carry over, so pieces must come in input order.
 */
#include "LineView.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>

namespace findall {
namespace {

// grep's default colours (GREP_COLORS ms, fn, ln, se).
constexpr char kMatchColor[] = "01;31";
constexpr char kNameColor[] = "35";
constexpr char kNumberColor[] = "32";
constexpr char kSeparatorColor[] = "36";

// The end of the line that holds `at`: past its line feed, or the end of `piece`.
std::size_t lineEndOf(std::string_view piece, std::size_t at) {
  const void* lf = std::memchr(piece.data() + at, '\n', piece.size() - at);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data()) + 1 : piece.size();
}

// The start of the line that holds `at`, no earlier than `from` (a line start).
std::size_t lineStartOf(std::string_view piece, std::size_t from, std::size_t at) {
  const void* lf = memrchr(piece.data() + from, '\n', at - from);
  return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data()) + 1 : from;
}

std::uint64_t linesIn(std::string_view piece, std::size_t from, std::size_t to) {
  std::uint64_t n = 0;
  for (std::size_t at = from; at < to; at = lineEndOf(piece.substr(0, to), at)) ++n;
  return n;
}

}  // namespace

LineView::LineView(const Settings& settings, const MatchBounds& bounds, bool color, Output& out, LineViewRun& run,
                   std::string name, std::string label)
    : settings_(settings),
      bounds_(bounds),
      color_(color),
      out_(out),
      run_(run),
      name_(std::move(name)),
      label_(std::move(label)),
      print_(settings.listing == Listing::matches),
      separators_(settings.before || settings.after) {
  limit_ = settings.maxCount ? *settings.maxCount : std::numeric_limits<std::uint64_t>::max();
  // One selected line settles a listing that is not a count. The minimum leaves -m 0 at 0, and
  // such a view is done before it searches anything.
  if (!print_ && settings.listing != Listing::count) limit_ = std::min<std::uint64_t>(limit_, 1);
  done_ = limit_ == 0;
}

bool LineView::search(const gleaner::Matcher& matcher, std::string_view lines) {
  return searchWith([&](const auto& visit) { matcher.forEach(lines, visit); }, lines);
}

bool LineView::search(const gleaner::MatcherSet& set, std::string_view lines) {
  return searchWith(
      [&](const auto& visit) {
        set.forEach(lines, [&](const gleaner::SetMatch& m) { return visit(gleaner::Match{m.offset, m.length}); });
      },
      lines);
}

template <class ForEach>
bool LineView::searchWith(ForEach&& forEach, std::string_view lines) {
  if (done_) return false;
  piece_ = lines;
  cursor_ = 0;
  inLine_ = false;
  if (!limitReached_) {
    forEach([&](const gleaner::Match& m) { return take(m); });
    // A line is closed by a later match beyond it, so the piece's last matched line is still open
    // here; the lines after it then form the final gap.
    if (inLine_ && !stopped()) finishLine();
    if (!stopped()) gap(cursor_, piece_.size());
  }
  // The limit may be reached with after-context still owed; later pieces then skip the matching
  // and come straight here until it is printed.
  if (limitReached_ && !done_) trailing();
  return !done_;
}

bool LineView::take(const gleaner::Match& m) {
  if (bounds_.active()) {
    const std::size_t reach = MatchBounds::kReach;
    const std::size_t own = std::min(m.offset, reach);
    if (!bounds_.keeps(piece_.substr(m.offset - own, own), piece_.substr(m.offset + m.length, reach)))
      return true;
  }
  const std::size_t end = m.offset + m.length;
  if (inLine_ && m.offset < lineEnd_) {
    if (color_) {
      // Overlapping matches merge: [2,5) and then [4,8) become [2,8), while a match starting at 5
      // gets its own mark. printLine() relies on marks in order and without overlap.
      if (m.offset < marks_.back().second) marks_.back().second = std::max(marks_.back().second, end);
      else marks_.emplace_back(m.offset, end);
    }
    return true;
  }
  if (inLine_) {
    finishLine();
    if (stopped()) return false;
  }
  const std::size_t start = lineStartOf(piece_, cursor_, m.offset);
  // finishLine() has moved cursor_ past the previous line, so the gap starts there. With -v the
  // gap's lines are the selected ones and may use up the limit before this line opens.
  gap(cursor_, start);
  if (stopped()) return false;
  inLine_ = true;
  lineStart_ = start;
  lineEnd_ = lineEndOf(piece_, m.offset);
  marks_.clear();
  marks_.emplace_back(m.offset, end);
  return true;
}

void LineView::finishLine() {
  inLine_ = false;
  if (settings_.invert) other(lineStart_, lineEnd_, marks_);
  else select(lineStart_, lineEnd_, marks_);
}

// Lines without a kept match, from `from` to `to` (a line start).
void LineView::gap(std::size_t from, std::size_t to) {
  static const Spans none;
  if (settings_.invert) {
    for (std::size_t at = from; at < to && !stopped(); at = lineEndOf(piece_, at))
      select(at, lineEndOf(piece_, at), none);
    return;
  }
  if (!print_) {
    cursor_ = to;
    return;
  }
  std::size_t at = from;
  // After-context takes the first lines of the gap, before-context the rest: with 2 still owed, a
  // gap of 5 prints 2 and leaves 3 to keepBefore().
  for (; at < to && afterLeft_ > 0; at = lineEndOf(piece_, at)) other(at, lineEndOf(piece_, at), none);
  keepBefore(at, to);
}

// Lines passed unprinted: their count, and the last -B of them.
void LineView::keepBefore(std::size_t from, std::size_t to) {
  const std::size_t wanted = settings_.before.value_or(0);
  std::uint64_t n = 0;
  std::size_t at = to;
  std::deque<Passed> last;
  while (at > from && last.size() < wanted) {
    const std::size_t start = lineStartOf(piece_, from, at - 1);
    last.push_front({0, std::string(piece_.substr(start, at - start)), {}});
    at = start;
  }
  // Only line numbers and the "--" between groups need the count.
  if (settings_.lineNumbers || separators_) n = last.size() + linesIn(piece_, from, at);
  // With lineNo_ at 10, a gap of 5 lines and -B 2, the kept lines are numbered 13 and 14, and
  // lineNo_ moves on to 15.
  std::uint64_t number = lineNo_ + n - last.size();
  for (auto& line : last) line.number = number++;
  // A gap with fewer lines than -B wants leaves room for those held earlier, the oldest dropped
  // first; otherwise its own lines replace them.
  if (last.size() < wanted) {
    for (auto& line : last) before_.push_back(std::move(line));
    while (before_.size() > wanted) before_.pop_front();
  } else {
    before_ = std::move(last);
  }
  lineNo_ += n;
  cursor_ = to;
}

// After the last line -m allows: its context, then the end.
void LineView::trailing() {
  static const Spans none;
  for (std::size_t at = cursor_; at < piece_.size() && afterLeft_ > 0; at = lineEndOf(piece_, at))
    other(at, lineEndOf(piece_, at), none);
  if (afterLeft_ == 0) done_ = true;
}

void LineView::select(std::size_t from, std::size_t to, const Spans& marks) {
  ++selected_;
  if (binary_ && print_) {
    out_.flush();
    std::cerr << "find-all: " << name_ << ": binary file matches" << std::endl;
    done_ = true;
    return;
  }
  if (print_) {
    for (const Passed& passed : before_)
      if (passed.number > lastPrinted_) printLine(passed.number, passed.line, '-', passed.marks, 0);
    before_.clear();
    printLine(lineNo_, piece_.substr(from, to - from), ':', marks, from);
    afterLeft_ = settings_.after.value_or(0);
  }
  ++lineNo_;
  cursor_ = to;
  if (selected_ >= limit_) {
    limitReached_ = true;
    if (afterLeft_ == 0) done_ = true;
  }
}

void LineView::other(std::size_t from, std::size_t to, const Spans& marks) {
  if (print_ && afterLeft_ > 0) {
    printLine(lineNo_, piece_.substr(from, to - from), '-', color_ ? marks : Spans{}, from);
    --afterLeft_;
  } else if (print_ && settings_.before.value_or(0) > 0) {
    // The line may be printed after its piece is gone, so its bytes are copied and its marks
    // counted from its start: [12,15) in a line that starts at 10 becomes [2,5).
    Passed passed{lineNo_, std::string(piece_.substr(from, to - from)), {}};
    if (color_)
      for (const auto& [markFrom, markTo] : marks) passed.marks.emplace_back(markFrom - from, markTo - from);
    before_.push_back(std::move(passed));
    if (before_.size() > *settings_.before) before_.pop_front();
  }
  ++lineNo_;
  cursor_ = to;
  if (limitReached_ && afterLeft_ == 0) done_ = true;
}

void LineView::colored(const char* sgr, std::string_view text) {
  if (!color_) {
    text_ += text;
    return;
  }
  text_ += "\33[";
  text_ += sgr;
  text_ += "m\33[K";
  text_ += text;
  text_ += "\33[m\33[K";
}

// `line` with its line feed, if any; `marks` count from `marksBase`.
void LineView::printLine(std::uint64_t number, std::string_view line, char separator, const Spans& marks,
                         std::size_t marksBase) {
  text_.clear();
  if (separators_ && run_.printedAny && (lastPrinted_ == 0 || number != lastPrinted_ + 1))
  {
    colored(kSeparatorColor, "--");
    text_ += '\n';
  }
  const std::string_view sep(&separator, 1);
  if (!label_.empty()) {
    colored(kNameColor, label_);
    if (settings_.nullAfterName) text_ += '\0';
    else colored(kSeparatorColor, sep);
  }
  if (settings_.lineNumbers) {
    colored(kNumberColor, std::to_string(number));
    colored(kSeparatorColor, sep);
  }
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  std::size_t at = 0;
  // With marksBase 10, the mark [12,14) on "abcdef" gives "ab" plain and "cd" coloured, and leaves
  // "ef" for after the loop.
  for (const auto& [from, to] : marks) {
    text_ += line.substr(at, from - marksBase - at);
    colored(kMatchColor, line.substr(from - marksBase, to - from));
    at = to - marksBase;
  }
  text_ += line.substr(at);
  text_ += '\n';
  out_.put(text_);
  lastPrinted_ = number;
  run_.printedAny = true;
}

}  // namespace findall
