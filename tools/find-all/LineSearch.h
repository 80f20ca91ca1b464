// The search of one input in the line view: pieces of whole lines (about a
// window each, longer where a line is) handed to a LineView in order.
#pragma once

#include <cstdint>

#include "Input.h"
#include "LineView.h"
#include "Search.h"

namespace findall {

// Returns the bytes searched. Throws InputError.
std::uint64_t searchLines(const SearchContext& context, Input& input, LineView& view);

}  // namespace findall
