// The regex engines that Gleaner is measured against, behind one small
// interface each. Every list has 1-based positions, as Gleaner's has.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gleaner/UGleaner.h"

namespace gleaner::bench {

// PCRE2's DFA matcher, which finds every match length at a start: the same
// job as Gleaner's. Compiled without auto-possessification, or a trailing
// "[set]*" would report its longest length only.
class Pcre2Dfa {
 public:
  explicit Pcre2Dfa(const std::string& regex);
  ~Pcre2Dfa();
  Pcre2Dfa(const Pcre2Dfa&) = delete;
  Pcre2Dfa& operator=(const Pcre2Dfa&) = delete;

  // Anchored at every start in turn.
  std::vector<TMatchPos> anchoredAtEachStart(std::string_view text);
  // Unanchored, restarting one byte after each start found.
  std::vector<TMatchPos> unanchoredRestarting(std::string_view text);

 private:
  // Runs one match from `start`; false when there is none. Appends the
  // non-empty lengths, ascending, with the start found.
  bool matchFrom(std::string_view text, std::size_t start, unsigned options,
                 std::vector<TMatchPos>& out, std::size_t& found);

  struct Handles;
  std::unique_ptr<Handles> handles_;
};

// PCRE2's JIT, leftmost-greedy find-all: one match, then on behind its end.
// Less work than the others, and what most users would reach for.
class Pcre2JitLeftmost {
 public:
  explicit Pcre2JitLeftmost(const std::string& regex);
  ~Pcre2JitLeftmost();
  Pcre2JitLeftmost(const Pcre2JitLeftmost&) = delete;
  Pcre2JitLeftmost& operator=(const Pcre2JitLeftmost&) = delete;
  std::vector<TMatchPos> findAll(std::string_view text);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

// A Hyperscan block scan. It reports match ends only, each once: a lower
// bound for the work of listing every (start, length).
class HyperscanBlock {
 public:
  HyperscanBlock(const std::string& regex, bool mayBeEmpty);
  ~HyperscanBlock();
  HyperscanBlock(const HyperscanBlock&) = delete;
  HyperscanBlock& operator=(const HyperscanBlock&) = delete;
  // The number of match ends reported.
  std::size_t scan(std::string_view text);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

// A Hyperscan block scan of many regexes in one database (hs_compile_multi),
// each with HS_FLAG_DOTALL and its index as its id. It reports match ends
// only, each once a pattern.
class HyperscanMulti {
 public:
  explicit HyperscanMulti(const std::vector<std::string>& regexes);
  ~HyperscanMulti();
  HyperscanMulti(const HyperscanMulti&) = delete;
  HyperscanMulti& operator=(const HyperscanMulti&) = delete;
  // Wall-clock seconds of hs_compile_multi alone.
  double compileSeconds() const { return compileSeconds_; }
  // The number of match ends reported, over all the patterns.
  std::size_t scan(std::string_view text);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  double compileSeconds_ = 0;
};

// The peers' versions, for the report of a run.
std::string pcre2Version();
std::string hyperscanVersion();

}  // namespace gleaner::bench
