// The patterns of a set that no key finds but whose start filter decides
// them: a fixed number of bytes, each of a set (a class, a letter, any
// byte), as "te", "??[c-g]n" or "?". They are searched together, a block
// of text at a time: the bits of each distinct byte set over the block are
// made once, each byte read once for every four sets, and a pattern's
// starts are the conjunction of its sets' bits at their offsets.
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

class FilterGroup {
 public:
  // Whether the group can take `plan`: a plan of byte steps of fixed counts
  // (in UTF-8 text, of ASCII bytes), matches of at most kMostGroupedLength
  // bytes.
  static bool takes(const SearchPlan& plan);

  // The group of the patterns `indices` of `plans`, each one `takes`.
  FilterGroup(const std::vector<std::shared_ptr<const SearchPlan>>& plans, const std::vector<std::size_t>& indices,
              bool withinLines);

  bool empty() const noexcept { return members_.empty(); }

  // Every match of the group's patterns whose start lies in `starts`.
  void run(std::string_view text, StartRange starts, SetSink& sink) const;

 private:
  struct Test {
    std::uint32_t set;     // in sets_
    std::uint32_t offset;  // from the start
  };
  struct Member {
    std::uint32_t pattern;
    std::uint32_t length;
    std::vector<Test> tests;  // a position of any byte needs none
  };
  ScanSetTable sets_;
  std::vector<const ScanSet*> ordered_;  // sets_ by index
  std::vector<Member> members_;
  std::size_t longest_ = 0;
  bool withinLines_ = false;
  std::uint32_t carriageReturn_ = 0, lineFeed_ = 0;  // sets, where withinLines_
};

}  // namespace gleaner::detail
