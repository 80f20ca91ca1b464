// The search of one input: its matches printed (or counted) with exact
// positions, in windows of the mapping when the pattern's matches have a
// bounded length, so that passed pages can be given back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <gleaner/UGleaner.h>

#include "CommandLine.h"
#include "Input.h"
#include "Output.h"

namespace findall {

// Where the Matcher's progress calls, which count from the start of the text
// searched, are placed in the whole input.
struct ProgressBase {
  std::size_t offset = 0;
};

// Prints the matches of `input` (each line after `label`, "" for none) or,
// with -c, only counts them; returns their number.
std::uint64_t searchInput(const gleaner::Matcher& matcher, Input& input, const Settings& settings,
                          const std::string& label, Output& out, ProgressBase& progress);

}  // namespace findall
