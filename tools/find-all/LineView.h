// The line view: each line that holds a match (or, with -v, none) printed
// once, as grep prints it: the file name, the line number, context lines
// with "--" between groups, the matched bytes in colour; or only counted.
// It is fed pieces of whole lines in order, so no line is cut.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gleaner/UGleaner.h>

#include "CommandLine.h"
#include "MatchBounds.h"
#include "Output.h"

namespace findall {

// What the line views of one run share: whether a line was printed, for
// the "--" before the next file's first group.
struct LineViewRun {
  bool printedAny = false;
};

class LineView {
 public:
  // `label`: the file name before each line ("" for none), `name`: the name
  // the binary-file message gives.
  LineView(const Settings& settings, const MatchBounds& bounds, bool color, Output& out, LineViewRun& run,
           std::string name, std::string label);

  // The input holds a zero byte where its first buffer was read: a line is
  // then not printed, the first one that would be says "binary file matches".
  void setBinary(bool binary) noexcept { binary_ = binary && !settings_.binaryAsText; }

  // Searches `lines`, the next whole lines of the input (the last of the
  // input may lack its line feed). Returns false when the input's search
  // is over (-m, -l, -q, a binary file).
  bool search(const gleaner::Matcher& matcher, std::string_view lines);
  // The same with the matches of several patterns, whichever made them.
  bool search(const gleaner::MatcherSet& set, std::string_view lines);
  bool done() const noexcept { return done_; }
  // The lines selected: those with a match, or with -v those without.
  std::uint64_t selected() const noexcept { return selected_; }

 private:
  using Spans = std::vector<std::pair<std::size_t, std::size_t>>;  // [from, to) in the piece

  // `forEach(visit)` hands the piece's matches in order to `visit`, which
  // returns false to stop.
  template <class ForEach>
  bool searchWith(ForEach&& forEach, std::string_view lines);
  // One match of the piece; false once the search of the piece is over.
  bool take(const gleaner::Match& m);

  void finishLine();
  void gap(std::size_t from, std::size_t to);
  void keepBefore(std::size_t from, std::size_t to);
  void trailing();
  void select(std::size_t from, std::size_t to, const Spans& marks);
  void other(std::size_t from, std::size_t to, const Spans& marks);
  void printLine(std::uint64_t number, std::string_view line, char separator, const Spans& marks,
                 std::size_t marksBase);
  void colored(const char* sgr, std::string_view text);
  bool stopped() const noexcept { return limitReached_ || done_; }

  const Settings& settings_;
  const MatchBounds& bounds_;
  const bool color_;
  Output& out_;
  LineViewRun& run_;
  const std::string name_;
  const std::string label_;
  const bool print_;       // lines are printed, not only counted or listed
  const bool separators_;  // a context option was given: "--" between groups
  std::uint64_t limit_;
  bool binary_ = false;

  std::string_view piece_;
  std::size_t cursor_ = 0;    // where the lines not yet handled start in the piece
  std::uint64_t lineNo_ = 1;  // the number of the line at cursor_
  bool inLine_ = false;       // a line with a kept match is open
  std::size_t lineStart_ = 0, lineEnd_ = 0;
  Spans marks_;  // the bytes the open line's matches cover, merged where they overlap

  std::uint64_t selected_ = 0;
  std::uint64_t lastPrinted_ = 0;  // the number of the last line printed, 0 for none
  std::uint64_t afterLeft_ = 0;    // context lines still to print after a selected line
  // Lines not printed, just before cursor_: their numbers, their bytes and
  // (-v in colour) their marks, counted from the line's start.
  struct Passed {
    std::uint64_t number;
    std::string line;
    Spans marks;
  };
  std::deque<Passed> before_;
  bool limitReached_ = false;
  bool done_ = false;
  std::string text_;  // the output line being made
};

}  // namespace findall
