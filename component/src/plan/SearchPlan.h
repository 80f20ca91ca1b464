// The search plan: compiled items turned into the steps every engine runs.
// Neighbouring items that cannot differ in their results are merged, and each
// step's set is widened once to the raw bytes whose folded form it accepts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "compile/PatternItem.h"
#include "gleaner/CaseMode.h"
#include "gleaner/TextMode.h"

namespace gleaner::detail {

struct PlanStep {
  std::int64_t count = 0;     // 0: any number of bytes; otherwise exactly this many
  TCharSet accepted;          // the raw bytes that pass: {b : fold(b) in chars}
  std::int64_t minAfter = 0;  // bytes the later steps need at least
  int literal = -1;           // the one byte of chars when it holds one, else -1
  // A character step (UTF-8 mode): `count` characters of `codes` (0: any
  // number), each as many bytes as it takes; `accepted` then holds the
  // bytes such a character may begin with, and minAfter stays in bytes.
  bool characters = false;
  CodeSet codes{};
};

struct SearchPlan {
  std::vector<PatternItem> items;  // as compiled, before merging
  CaseMode caseMode = CaseMode::exact;
  std::array<std::uint8_t, 256> fold{};  // the tested byte of each raw byte
  std::vector<PlanStep> steps;
  std::int64_t minLength = 0;  // bytes every match takes at least
  std::int64_t maxLength = 0;  // bytes a match takes at most; -1 when a step takes any number
  bool neverMatches = false;   // a fixed step accepts no byte
  bool withinLines = false;    // no step accepts LF; a match may not end on the CR of CR LF
  TextMode text = TextMode::bytes;
  bool characterSteps = false;  // some step takes whole characters

  bool caseSensitive() const noexcept { return caseMode == CaseMode::exact; }
  // Whether a step takes whole UTF-8 characters, which only the engines that
  // decode the text can run; a UTF-8 plan without one is a byte plan.
  bool hasCharacterSteps() const noexcept { return characterSteps; }
};

// Plans compiled items for a search in `mode`; `withinLines` takes LF out of
// every step's set (the CR LF rule is the engines' to keep).
std::shared_ptr<const SearchPlan> makePlan(std::vector<PatternItem> items, CaseMode mode,
                                           bool withinLines = false, TextMode text = TextMode::bytes);

// Folds `pattern` as `mode` folds texts, compiles it and plans the items.
// Throws the compiler's EGleaner on a malformed pattern. In the UTF-8 mode
// the pattern is read as UTF-8 and folded character by character.
std::shared_ptr<const SearchPlan> planPattern(std::string_view pattern, CaseMode mode,
                                              bool withinLines = false, TextMode text = TextMode::bytes);

// The pattern text as the compiler sees it in `mode`.
std::string foldedPattern(std::string_view pattern, CaseMode mode);

}  // namespace gleaner::detail
