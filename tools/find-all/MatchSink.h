// Where the matches of one input go: printed as text or JSON, or only
// counted, and where the search of that input should stop (-m, -l, -L, -q).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gleaner/UGleaner.h>

#include "CommandLine.h"
#include "MatchBounds.h"
#include "Output.h"

namespace findall {

// The line and column of offsets met in ascending order, counted in the
// bytes that pass under it.
class LineCounter {
 public:
  // Counts the line feeds up to `to`; the bytes from where it stands to `to`
  // lie in `window`, which starts at offset `base` of the input.
  void advance(std::string_view window, std::uint64_t base, std::uint64_t to);
  std::uint64_t line() const noexcept { return line_; }
  std::uint64_t column(std::uint64_t at) const noexcept { return at - lineStart_ + 1; }

 private:
  std::uint64_t at_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t lineStart_ = 0;
};

class MatchSink {
 public:
  // `name` as JSON shows it; `label` begins each text line ("" for none).
  MatchSink(const Settings& settings, const MatchBounds& bounds, Output& out, std::string name,
            std::string label);

  // Whether each match must be seen, or a count is all that is wanted.
  bool wantsEachMatch() const noexcept { return eachMatch_; }

  // A match at `m.offset` of `window`, which starts at offset `base` of the
  // input. Returns false when the search of this input is to stop.
  // `pattern`: the 1-based number of the match's pattern, printed after
  // its length where the patterns are several; 0 where there is one.
  bool add(std::string_view window, std::uint64_t base, const gleaner::Match& m, std::size_t pattern = 0);
  // Matches counted without being seen.
  void addCount(std::uint64_t n) noexcept { found_ += n; }
  // Several patterns: the matches of each, counted without being seen.
  void addCounts(const std::vector<std::size_t>& counts);
  // Several patterns: the matches of each found so far, by number from 1.
  const std::vector<std::uint64_t>& counts() const noexcept { return counts_; }
  // Several patterns: how many there are, so that counts() has one each.
  void setPatterns(std::size_t patterns) { counts_.assign(patterns, 0); }
  // The bytes of `window` before `upTo` are about to go; the line numbers
  // are counted past them first.
  void pass(std::string_view window, std::uint64_t base, std::uint64_t upTo);
  // Whether only how many matches there are, up to a limit, shows (-q, -l,
  // -L, -c -m): any matches will do, in any order, so those of a part of
  // the input may end the search.
  bool takesAnyMatches() const noexcept;
  // Whether each match is printed, in order.
  bool printsMatches() const noexcept { return print_; }
  // Forgets the matches added, to add those of a longer part of the input.
  void restart() noexcept;
  // Whether no further match is wanted.
  bool done() const noexcept { return done_; }
  std::uint64_t found() const noexcept { return found_; }

 private:
  const Settings& settings_;
  const MatchBounds& bounds_;
  Output& out_;
  std::string name_;
  std::string label_;
  bool eachMatch_;
  bool print_;
  std::uint64_t limit_;
  std::uint64_t found_ = 0;
  std::vector<std::uint64_t> counts_;  // several patterns: per pattern
  bool done_ = false;
  LineCounter lines_;
  std::string line_;  // the output line being made
  // The last bytes before the window that follows the latest pass(), for
  // the bounds of a match at that window's start.
  char passedTail_[MatchBounds::kReach] = {};
  std::size_t passedTailSize_ = 0;
};

}  // namespace findall
