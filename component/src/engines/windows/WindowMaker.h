// The window of each occurrence of a program's required literal: the
// furthest a match through it can reach either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engines/windows/WindowSearch.h"
#include "plan/Program.h"

namespace gleaner::detail {

// Makes windows for occurrences given in ascending order, remembering the
// run last found for each variable step, so that a run shared by many
// occurrences is scanned once. Its scans read only bytes in [low, high):
// a window whose runs go on past them is left open for a maker with wider
// bounds, so that makers over parts of a text scan no more than their part.
class WindowMaker {
 public:
  WindowMaker(const Program& program, std::string_view text, std::size_t low, std::size_t high);
  // A maker over the whole text: it leaves no window open.
  WindowMaker(const Program& program, std::string_view text) : WindowMaker(program, text, 0, text.size()) {}

  // The window of the occurrence at q, cut at the ends of the text; a match
  // through it starts at q at the latest. nullopt: open.
  std::optional<Window> at(std::size_t q) { return characters_ ? windowAt<true>(q) : windowAt<false>(q); }

 private:
  struct Run {
    std::size_t from = 1, to = 0;  // [from, to]: inside a run of passing bytes, or empty
  };

  template <bool kCharacters>
  std::optional<Window> windowAt(std::size_t q);
  std::optional<std::size_t> runStart(std::size_t k, std::size_t p);
  std::optional<std::size_t> runEnd(std::size_t k, std::size_t p);

  const Program& program_;
  const std::uint8_t* bytes_;
  std::size_t length_, low_, high_;
  bool characters_;  // the program has character steps
  std::vector<Run> backward_, forward_;
};

}  // namespace gleaner::detail
