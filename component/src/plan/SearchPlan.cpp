// Builds the search plan: fold the pattern text as the mode folds texts,
// compile it, merge neighbouring items that cannot differ, widen the sets.
#include "plan/SearchPlan.h"

#include <algorithm>
#include <utility>

#include "Messages.h"
#include "compile/CaseFolding.h"
#include "compile/CharacterCompiler.h"
#include "compile/ElementCompiler.h"
#include "gleaner/UGleaner.h"

namespace gleaner::detail {
namespace {

bool isSubset(const TCharSet& a, const TCharSet& b) { return (a | b) == b; }

// {b : fold(b) in chars}: the raw bytes whose tested form the item accepts.
TCharSet widened(const TCharSet& chars, const std::array<std::uint8_t, 256>& fold) {
  TCharSet accepted;
  for (int b = 0; b < 256; ++b)
    if (chars.contains(fold[static_cast<std::size_t>(b)])) accepted.add(static_cast<std::uint8_t>(b));
  return accepted;
}

TCharSet withoutLineFeed(const TCharSet& chars) {
  TCharSet lineFeed;
  lineFeed.add('\n');
  return (chars.complement() | lineFeed).complement();
}

int singleMember(const TCharSet& chars) {
  if (chars.size() != 1) return -1;
  for (int b = 0; b < 256; ++b)
    if (chars.contains(static_cast<std::uint8_t>(b))) return b;
  return -1;
}

// The bytes a member of `codes` may begin with: lead bytes rise with the code.
TCharSet firstBytes(const CodeSet& codes) {
  TCharSet bytes;
  for (const CodeSet::Range& r : codes.ranges()) {
    if (r.lo >= kInvalidByte) {
      bytes.addRange(static_cast<std::uint8_t>(r.lo - kInvalidByte), static_cast<std::uint8_t>(r.hi - kInvalidByte));
      continue;
    }
    const char32_t hi = std::min(r.hi, kLastCodePoint);
    std::string lo, up;
    appendUtf8(lo, r.lo);
    appendUtf8(up, hi);
    bytes.addRange(static_cast<std::uint8_t>(lo[0]), static_cast<std::uint8_t>(up[0]));
    if (r.hi >= kInvalidByte) bytes.addRange(0, 255);
  }
  return bytes;
}

// The items with the character items that bytes run alike turned into
// byte items, their sets widened for `mode` first:
// - a set of ASCII characters alone, one byte each, anywhere;
// - a "*" whose set holds every character beyond ASCII, between two fixed
//   byte items: its run goes from one character's end to another's start,
//   and any run of bytes of the set there is one of whole characters.
std::vector<PatternItem> asBytesWhereAlike(const std::vector<PatternItem>& items, CaseMode mode) {
  std::vector<PatternItem> out = items;
  CodeSet beyondAscii;
  beyondAscii.add(0x80, kCharacterEnd - 1);
  const auto toBytes = [](PatternItem& item, const CodeSet& codes) {
    item.characters = false;
    item.chars = codes.bytesBelow(0x80);
  };
  std::vector<CodeSet> widened(out.size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (!out[k].characters) continue;
    widened[k] = widenedCodes(out[k].codes, mode);
    if (widened[k].empty() || widened[k].onlyAscii()) toBytes(out[k], widened[k]);
  }
  std::vector<bool> bytes(out.size());
  for (std::size_t k = 0; k < out.size(); ++k) bytes[k] = !out[k].characters;
  for (std::size_t k = 1; k + 1 < out.size(); ++k) {
    const bool fixedBytesAround = bytes[k - 1] && out[k - 1].count > 0 && bytes[k + 1] && out[k + 1].count > 0;
    if (!out[k].characters || out[k].count != 0 || !fixedBytesAround) continue;
    if (!beyondAscii.isSubsetOf(widened[k])) continue;
    toBytes(out[k], widened[k]);
    out[k].chars.addRange(0x80, 0xFF);
  }
  return out;
}

// Whether two steps test the same set alike: both bytes of one set, or both
// characters of one set.
bool sameSet(const PlanStep& a, const PlanStep& b) {
  return a.characters == b.characters && (a.characters ? a.codes == b.codes : a.accepted == b.accepted);
}

// Adds a step, merged into the last one where the two cannot differ.
void append(std::vector<PlanStep>& steps, const PlanStep& step) {
  const std::int64_t count = step.count;
  const TCharSet& accepted = step.accepted;
  if (step.characters) {
    if (count == 0 && step.codes.empty()) return;
    if (!steps.empty() && steps.back().characters && (steps.back().count == 0) == (count == 0)) {
      PlanStep& last = steps.back();
      if (count > 0 && last.codes == step.codes) {
        last.count += count;
        return;
      }
      if (count == 0 && step.codes.isSubsetOf(last.codes)) return;
      if (count == 0 && last.codes.isSubsetOf(step.codes)) {
        last.codes = step.codes;
        last.accepted = accepted;
        return;
      }
    }
    steps.push_back(step);
    return;
  }
  if (count == 0 && accepted.empty()) return;  // takes nothing, always passes
  if (!steps.empty() && !steps.back().characters && (steps.back().count == 0) == (count == 0)) {
    PlanStep& last = steps.back();
    if (count > 0 && last.accepted == accepted) {
      last.count += count;  // n then m bytes of one set: n + m bytes of it
      if (last.literal != step.literal) last.literal = -1;
      return;
    }
    // Two neighbouring variable items reach what the wider one reaches alone.
    if (count == 0 && isSubset(accepted, last.accepted)) return;
    if (count == 0 && isSubset(last.accepted, accepted)) {
      last.accepted = accepted;
      last.literal = -1;
      return;
    }
  }
  steps.push_back(step);
}

// Fixed and variable steps of one set, side by side, take any string of that
// set at least as long as the fixed ones' bytes, in whatever order they
// stand: "*?*?" takes what "??*" takes. Each such run becomes its fixed
// bytes, then one variable step, so that equivalent patterns are searched
// alike (a variable step before fixed ones makes every engine try each of
// its lengths for each start). Steps of other sets keep their places:
// "*[a]?" is not "?*[a]". The merged steps may meet new neighbours, so
// they are appended again.
std::vector<PlanStep> inOneOrder(std::vector<PlanStep> steps) {
  for (;;) {
    std::vector<PlanStep> ordered;
    ordered.reserve(steps.size());
    for (std::size_t k = 0; k < steps.size();) {
      std::size_t end = k;
      std::int64_t fixed = 0;
      bool variable = false;
      int literal = -2;  // of the fixed steps: -2 none yet, -1 differing
      for (; end < steps.size() && sameSet(steps[end], steps[k]); ++end) {
        fixed += steps[end].count;
        if (steps[end].count == 0) {
          variable = true;
        } else {
          literal = literal == -2 || literal == steps[end].literal ? steps[end].literal : -1;
        }
      }
      PlanStep run = steps[k];  // its set, bytes or characters
      if (fixed > 0) {
        run.count = fixed;
        run.literal = literal;
        append(ordered, run);
      }
      if (variable) {
        run.count = 0;
        run.literal = -1;
        append(ordered, run);
      }
      k = end;
    }
    if (ordered.size() == steps.size()) return ordered;
    steps = std::move(ordered);
  }
}

}  // namespace

std::string foldedPattern(std::string_view pattern, CaseMode mode) {
  std::string folded(pattern);
  for (char& c : folded) c = static_cast<char>(foldByte(static_cast<std::uint8_t>(c), mode));
  return folded;
}

std::shared_ptr<const SearchPlan> makePlan(std::vector<PatternItem> items, CaseMode mode,
                                           bool withinLines, TextMode text) {
  auto plan = std::make_shared<SearchPlan>();
  plan->items = std::move(items);
  plan->caseMode = mode;
  plan->withinLines = withinLines;
  plan->text = text;
  // UTF-8 text folds bytes in ASCII only; the characters beyond are steps of their own.
  const CaseMode byteMode = text == TextMode::utf8 && mode != CaseMode::exact ? CaseMode::ascii : mode;
  for (int b = 0; b < 256; ++b)
    plan->fold[static_cast<std::size_t>(b)] = foldByte(static_cast<std::uint8_t>(b), byteMode);

  std::vector<PlanStep> merged;
  merged.reserve(plan->items.size());
  TCharSet lastChars, lastAccepted;  // widening is costlier than comparing
  int lastLiteral = -1;
  const std::vector<PatternItem> lowered = text == TextMode::utf8 ? asBytesWhereAlike(plan->items, mode) : plan->items;
  for (const PatternItem& item : lowered) {
    if (item.characters) {
      PlanStep step{item.count > 0 ? item.count : 0, TCharSet(), 0, -1};
      step.characters = true;
      step.codes = widenedCodes(item.codes, mode);
      if (withinLines) {
        CodeSet lineFeed;
        lineFeed.add('\n');
        step.codes = step.codes.without(lineFeed);
      }
      step.accepted = firstBytes(step.codes);
      append(merged, step);
      continue;
    }
    if (!(item.chars == lastChars)) {
      lastChars = item.chars;
      lastAccepted = mode == CaseMode::exact ? item.chars : widened(item.chars, plan->fold);
      lastLiteral = singleMember(item.chars);
      if (withinLines && lastAccepted.contains('\n')) {
        lastAccepted = withoutLineFeed(lastAccepted);
        if (lastAccepted.empty()) lastLiteral = -1;
      }
    }
    // A count below 1 takes any number of bytes, as a variable item does.
    append(merged, {item.count > 0 ? item.count : 0, lastAccepted, 0, lastLiteral});
  }
  plan->steps = inOneOrder(std::move(merged));
  std::vector<PlanStep>& steps = plan->steps;
  plan->characterSteps = std::any_of(steps.begin(), steps.end(), [](const PlanStep& s) { return s.characters; });

  std::int64_t after = 0, most = 0;
  bool bounded = true;
  for (std::size_t k = steps.size(); k-- > 0;) {
    PlanStep& step = steps[k];
    step.minAfter = after;
    const bool empty = step.characters ? step.codes.empty() : step.accepted.empty();
    if (step.count > 0 && empty) plan->neverMatches = true;
    if (step.characters && !empty) {
      after += step.count * static_cast<std::int64_t>(step.codes.minBytes());
      most += step.count * static_cast<std::int64_t>(step.codes.maxBytes());
    } else {
      after += step.count;
      most += step.count;
    }
    if (step.count == 0) bounded = false;
  }
  plan->minLength = after;
  plan->maxLength = bounded ? most : -1;
  return plan;
}

std::shared_ptr<const SearchPlan> planPattern(std::string_view pattern, CaseMode mode,
                                              bool withinLines, TextMode text) {
  checkPatternLength(pattern);  // before the folded copy
  if (text == TextMode::utf8) return makePlan(compileCharacterPattern(pattern, mode), mode, withinLines, text);
  if (mode == CaseMode::unicode) throw EGleaner(message::kUnicodeCaseOnBytes);
  return makePlan(compilePattern(foldedPattern(pattern, mode)), mode, withinLines);
}

}  // namespace gleaner::detail
