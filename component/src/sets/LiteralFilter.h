// Which patterns of a set may match a text at all: those without a required
// literal, and those whose required literal occurs in it. Each literal is
// looked for with its own scan that stops at its first occurrence; one scan
// for all the literals of a set replaces these here.
#pragma once

#include <stop_token>
#include <string_view>
#include <vector>

#include "sets/SetState.h"

namespace gleaner::detail {

// Set up at compile: each pattern's required literal and its first
// duplicate.
void findRequiredLiterals(SetState& set);

// Per pattern: may it match `text`? Throws "search stopped" where a stop is
// requested, before the first scan too.
std::vector<bool> patternsThatMayMatch(const SetState& set, std::string_view text, const std::stop_token& stop);

}  // namespace gleaner::detail
