// Searching the stretches of a text around the occurrences of a literal that
// every match holds: no match lies outside them or across two of them. The
// occurrences are found once per text, in one pass split over the threads,
// and every range of starts takes its windows from that one list.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engines/Engine.h"
#include "plan/EngineTuning.h"
#include "plan/Program.h"

namespace gleaner::detail {

class SpanEngine;

// A stretch of the text, bytes [begin, end), that holds whole matches, all
// of which start in [begin, startsEnd). Windows of one list are disjoint
// and ascending.
struct Window {
  std::size_t begin, end, startsEnd;
};

// The windows of `text`, merged where they overlap; nullopt as soon as
// their cost (a fixed charge a window and a byte for each of its bytes)
// passes `budget`. A program without a required literal has one window, the
// whole text. Calls context.watch->checkpoint() for every MiB scanned.
// With `candidates`, the candidates found before it gave up.
std::optional<std::vector<Window>> findWindows(const Program& program, const EngineTuning& tuning,
                                               std::string_view text, const PrepareContext& context,
                                               double budget, std::size_t* candidates = nullptr);

// The charge of one window beside its bytes, in bytes of scanning.
inline constexpr double kWindowCharge = 60;

// The text prepared for runs over `windows`: small windows searched by the
// span engine, larger ones through their own live positions, prepared once
// where several runs share the window (kept for as many as the context has
// threads, and one more).
std::unique_ptr<const PreparedText> prepareWindows(const Program& program, const SpanEngine& span,
                                                   const EngineTuning& tuning, std::string_view text,
                                                   std::vector<Window> windows, const PrepareContext& context);

}  // namespace gleaner::detail
