// The patterns of a set that no key finds but whose start filter finds
// them, searched together a block of text at a time: the bits of each
// distinct byte set over the block are made once, each byte read once for
// every four sets, and a pattern's starts are the conjunction of its sets'
// bits at their offsets. Three kinds:
// - fixed: a fixed number of bytes, each of a set (a class, a letter, any
//   byte), as "te", "??[c-g]n" or "?"; the filter decides them;
// - a leading run of a set short of every byte before such bytes, as
//   "*[!,#32]ing": each tail pairs with the starts of the run before it;
// - verified: such leading bytes, one of a set short of every byte, before
//   steps of another kind, as "?[0-9]*[0-9]": a StartVerifier verifies the
//   starts the filter passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engines/Engine.h"
#include "plan/SearchPlan.h"
#include "scan/ScanSet.h"

namespace gleaner::detail {

class SetSink;

// Verifies a start of a pattern its filter passed but does not decide.
class StartVerifier {
 public:
  virtual void verify(std::size_t pattern, std::size_t start) = 0;

 protected:
  ~StartVerifier() = default;
};

class FilterGroup {
 public:
  // Whether the group takes `plan`, as one of its three kinds: its byte
  // steps of fixed counts (in UTF-8 text, of ASCII bytes) at most
  // kMostGroupedLength bytes, and no step of characters.
  static bool takes(const SearchPlan& plan);
  static bool decides(const SearchPlan& plan);        // fixed
  static bool startsWithRun(const SearchPlan& plan);  // a leading run
  static bool needsVerifying(const SearchPlan& plan);  // verified

  // The group of the patterns `indices` of `plans`, each one `takes`.
  FilterGroup(const std::vector<std::shared_ptr<const SearchPlan>>& plans, const std::vector<std::size_t>& indices,
              bool withinLines);

  bool empty() const noexcept { return members_.empty() && runMembers_.empty() && verifiedMembers_.empty(); }

  // Every match of the group's patterns whose start lies in `starts`, but
  // for the patterns put in `handed`: those of a leading run whose run
  // goes on too far past the starts (kMostRunPast), which their own
  // engines search there. The starts the filters of the verified patterns
  // pass go to `verifier`, in order for each pattern.
  void run(std::string_view text, StartRange starts, SetSink& sink, StartVerifier& verifier,
           std::vector<std::size_t>& handed) const;

 private:
  struct Test {
    std::uint32_t set;     // in sets_
    std::uint32_t offset;  // from the start, or from the tail's start
  };
  struct Member {
    std::uint32_t pattern;
    std::uint32_t length;     // of the match, or of the tail
    std::vector<Test> tests;  // a position of any byte needs none
    std::uint32_t run = 0;      // a leading run's set, in sets_
    std::uint32_t outside = 0;  // its complement, in outsides_
  };
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  // Of the block of starts (or tails) [from, to), the matches of each
  // fixed member, or of each member of a leading run up to its tails'
  // end, `runFrom` the first start of the run that reaches the block.
  void fixedInBlock(std::size_t from, std::size_t to, std::size_t size, const std::vector<std::uint64_t>& bits,
                    std::size_t words, SetSink& sink, std::vector<std::uint64_t>& found,
                    std::vector<std::uint64_t>& crlf) const;
  void verifiedInBlock(std::size_t from, std::size_t to, std::size_t size, const std::vector<std::uint64_t>& bits,
                       std::size_t words, StartVerifier& verifier, std::vector<std::uint64_t>& found,
                       std::vector<std::uint64_t>& crlf) const;
  // found[0, returned) := the starts in [from, to) whose bytes pass the
  // member's tests and lie in the first `size` bytes of the text (and,
  // with `lineEnds`, whose match ends on no CR of a CR LF).
  std::size_t conjunction(const Member& member, std::size_t from, std::size_t to, std::size_t size,
                          const std::vector<std::uint64_t>& bits, std::size_t words, std::vector<std::uint64_t>& found,
                          std::vector<std::uint64_t>& crlf, bool lineEnds) const;
  void runsInBlock(std::size_t from, std::size_t to, std::size_t end, const std::vector<std::size_t>& lastTail,
                   std::vector<std::size_t>& runFrom, const std::vector<std::uint64_t>& bits, std::size_t words,
                   SetSink& sink, std::vector<std::uint64_t>& found, std::vector<std::uint64_t>& crlf) const;
  // Where each member of a leading run stops taking tails for the starts
  // before `end` (exclusive, 0: none), or npos where it is handed over.
  std::vector<std::size_t> lastTails(std::string_view text, std::size_t begin, std::size_t end,
                                     std::vector<std::size_t>& handed) const;
  // found[0, used) &= the CR LF rule for matches of `length` from each start.
  void keepLineEnds(std::vector<std::uint64_t>& found, std::vector<std::uint64_t>& crlf, std::size_t used,
                    const std::vector<std::uint64_t>& bits, std::size_t words, std::uint32_t length) const;

  ScanSetTable sets_;                    // whose bits a block makes
  std::vector<const ScanSet*> ordered_;  // sets_ by index
  ScanSetTable outsides_;                // scanned for from a range's end
  std::vector<Member> members_;          // of fixed length
  std::vector<Member> runMembers_;       // of a leading run and a tail
  std::vector<Member> verifiedMembers_;  // length: of the leading fixed steps
  std::size_t longest_ = 0;              // match or tail
  bool withinLines_ = false;
  std::uint32_t carriageReturn_ = 0, lineFeed_ = 0;  // sets, where withinLines_
};

}  // namespace gleaner::detail
