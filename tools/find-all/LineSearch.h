// The search of one input in the line view: pieces of whole lines (about a
// window each, longer where a line is) searched into a LineView in order,
// for one pattern or several.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "Input.h"
#include "LineView.h"
#include "Search.h"

namespace findall {

// Searches one piece of whole lines into the view: false once the input's
// search is over.
using PieceSearch = std::function<bool(std::string_view lines)>;

// Returns the bytes searched. Throws InputError.
std::uint64_t searchLines(const PieceSearch& search, Output& out, ProgressBase& progress, Input& input, LineView& view);

}  // namespace findall
